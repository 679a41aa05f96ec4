// The build for JavaScript promise integration: the three host calls that may wait
// (kivo_host_pause, kivo_host_read_line, kivo_host_yield) suspend main while the
// promise they return is pending, and main returns a promise of its status. Wraps
// the host's instantiateWasm, which the worker always gives.
(function () {
  var instantiate = Module["instantiateWasm"];
  Module["instantiateWasm"] = function (imports, receive) {
    ["kivo_host_pause", "kivo_host_read_line", "kivo_host_yield"].forEach(function (name) {
      imports["env"][name] = new WebAssembly.Suspending(imports["env"][name]);
    });
    function promising(instance) {
      var exports = Object.assign({}, instance.exports);
      exports["main"] = WebAssembly.promising(instance.exports["main"]);
      return { exports: exports };
    }
    var ours = null;
    instantiate(imports, function (instance, module) {
      ours = promising(instance);
      receive(ours, module);
    });
    return ours.exports;
  };
})();
