// Runs main() to its end through every pause: Emscripten's callMain returns at the
// first Asyncify pause and would drop main's status and the final flush; built for
// JSPI, main returns a promise.
// Resolves to the exit status (main's return value or exit()'s argument).
Module["runMain"] = function (args) {
  return new Promise(function (resolve, reject) {
    function settle(caught) {
      if (caught instanceof ExitStatus) resolve(caught.status);
      else reject(caught);
    }
    function finish(status) {
      try {
        exit(status, true);
        resolve(status);
      } catch (caught) {
        settle(caught);
      }
    }
    var argc = args.length + 1;
    var argv = stackAlloc((argc + 1) * 4);
    HEAP32[argv >> 2] = allocateUTF8OnStack(thisProgram);
    for (var i = 1; i < argc; i++) HEAP32[(argv >> 2) + i] = allocateUTF8OnStack(args[i - 1]);
    HEAP32[(argv >> 2) + argc] = 0;
    try {
      var status = Module["_main"](argc, argv);
      if (status && typeof status.then == "function") status.then(finish, settle);
      else if (typeof Asyncify != "undefined" && Asyncify.currData) Asyncify.whenDone().then(finish, settle);
      else finish(status);
    } catch (caught) {
      settle(caught);
    }
  });
};
