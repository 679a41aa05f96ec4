// The page's files, kept for offline use. The build puts VERSION (a hash of the files)
// and FILES (their names) above this. A new version fetches them all, then the old
// cache goes. The page's files come from the cache (the page opened with ?cours= or
// #z= is the page itself); anything else, a course next to the page, comes from the
// network while there is one, so a teacher's change shows, and is kept for the next
// offline visit.
const CACHE = `kivo-${VERSION}`;

// A request that fails on a busy or flaky network is tried again before the install
// gives up: a failed install leaves the page uninstalled until the next visit.
async function keepFiles(tries) {
  const cache = await caches.open(CACHE);
  for (let attempt = 1; ; attempt++) {
    try {
      return await cache.addAll(FILES);
    } catch (error) {
      if (attempt >= tries) throw error;
      await new Promise((done) => setTimeout(done, 500 * attempt));
    }
  }
}
self.addEventListener("install", (event) => {
  event.waitUntil(keepFiles(3).then(() => self.skipWaiting()));
});
self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) => Promise.all(names.filter((name) => name.startsWith("kivo-") && name !== CACHE).map((name) => caches.delete(name))))
      .then(() => self.clients.claim()),
  );
});
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== location.origin) return;
  event.respondWith(
    (async () => {
      const cache = await caches.open(CACHE);
      const own = request.mode === "navigate" || FILES.some((file) => new URL(file, location.href).pathname === new URL(request.url).pathname);
      const kept = own && (await cache.match(request, { ignoreSearch: true }));
      if (kept) return kept;
      try {
        const response = await fetch(request);
        if (response.ok) await cache.put(request, response.clone());
        return response;
      } catch (error) {
        const again = await cache.match(request, { ignoreSearch: own });
        if (again) return again;
        throw error;
      }
    })(),
  );
});
