// Served by a site, the page installs as an app and works offline afterwards: a web
// app manifest and a service worker (service-worker.js, written beside the page by
// the build with the list of its files). Opened from disk, or as the single file,
// there is nothing to install: the file itself is the offline page.
export function installOffline() {
  if (!/^https?:$/.test(location.protocol) || document.querySelector('meta[name="kivo-fichier-unique"]')) return;
  const manifest = Object.assign(document.createElement("link"), { rel: "manifest", href: "manifest.webmanifest" });
  document.head.append(manifest);
  if ("serviceWorker" in navigator) {
    navigator.serviceWorker.register("service-worker.js").catch(() => {
      // not installable here (a private window, a refused worker): the page still works online
    });
  }
}
