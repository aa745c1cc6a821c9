// The served form's service worker: keeps the page's files, so that once
// opened from its server the page works offline and can be installed. The
// files are answered from the cache of this build (its name is the build's
// digest of them, put in when the page is built); a new build's worker
// caches its own files and drops the older caches. Nothing is asked of any
// other origin.
"use strict";

const CACHE = "freqresp-@PAGE_DIGEST@";
const FILES = ["./", "index.html", "style.css", "main.js", "worker.js", "freqresp_module.wasm",
               "manifest.webmanifest", "icon.svg"];

self.addEventListener("install", (event) => {
    // From the server itself, not the browser's HTTP cache, which may still
    // hold the files of the build before.
    const fresh = FILES.map((file) => new Request(file, {cache: "reload"}));
    event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(fresh)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
    event.waitUntil(caches.keys()
        .then((names) => Promise.all(names.filter((name) => name !== CACHE).map((name) => caches.delete(name))))
        .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
    const request = event.request;
    if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) {
        return;
    }
    event.respondWith(caches.open(CACHE)
        .then((cache) => cache.match(request, {ignoreSearch: true}))
        .then((kept) => kept || fetch(request)));
});
