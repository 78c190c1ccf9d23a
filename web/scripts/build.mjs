// Builds the static export into dist/: the client bundle, one prerendered English page per route,
// the not-found page, and the generated static files (icons, share image, sounds, manifest).
import { build } from "vite";
import { createHash } from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { generateImages } from "./images.mjs";
import { buildFlavour } from "./buildFlavour.mjs";

const webRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const dist = path.join(webRoot, "dist");
const ssrOut = path.join(webRoot, ".ssr");
const STATIC_DIR = "_app/static";
// The same settings the bundle was built with (vite.config.ts reads them too).
const flavour = buildFlavour(process.env);

function write(rel, contents) {
  const file = path.join(dist, rel);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, contents);
}

const started = Date.now();
await build({ root: webRoot, logLevel: "warn" });
await build({
  root: webRoot,
  logLevel: "warn",
  build: { ssr: "app/entry-server.tsx", outDir: ssrOut, emptyOutDir: true, manifest: false, copyPublicDir: false },
});

// Entry script and style sheets of the client bundle.
const manifestPath = path.join(dist, ".vite", "manifest.json");
const manifest = JSON.parse(fs.readFileSync(manifestPath, "utf8"));
const entry = Object.values(manifest).find((e) => e.isEntry && e.src === "index.html");
if (!entry) throw new Error("client entry missing from the build manifest");
const scripts = [`/${entry.file}`];
const stylesheets = (entry.css ?? []).map((f) => `/${f}`);
const buildId = createHash("sha256").update(JSON.stringify(manifest)).digest("hex").slice(0, 16);
write(`${STATIC_DIR}/${buildId}/manifest.json`, JSON.stringify(manifest, null, 2));
// The native build reads the flavour to refuse embedding a development export in a release.
write(`${STATIC_DIR}/${buildId}/flavour.json`, JSON.stringify(flavour, null, 2) + "\n");
fs.rmSync(path.join(dist, ".vite"), { recursive: true, force: true });

const server = await import(pathToFileURL(path.join(ssrOut, "entry-server.js")).href);
const { ROUTES, exportFileFor, renderPage, buildHead, buildDocument, headMetaFor, STARTUP_SCRIPT, WEB_MANIFEST } =
  server;

for (const route of ROUTES) {
  const body = await renderPage(route.exportPath);
  const meta = headMetaFor(route.key);
  const head = buildHead({ ...meta, stylesheets, scripts, startupScript: STARTUP_SCRIPT });
  write(exportFileFor(route.exportPath), buildDocument(head, body, route.exportPath, buildId));
}

// Not-found page, also under two folder paths.
const notFoundBody = await renderPage("/_not-found");
const notFoundHead = buildHead({ ...headMetaFor("notFound"), stylesheets, scripts, startupScript: STARTUP_SCRIPT });
const notFoundHtml = buildDocument(notFoundHead, notFoundBody, "/_not-found", buildId);
for (const rel of ["404.html", "404/index.html", "_not-found/index.html"]) write(rel, notFoundHtml);

write("manifest.webmanifest", JSON.stringify(WEB_MANIFEST, null, 2) + "\n");
for (const [rel, contents] of generateImages()) write(rel, contents);
for (const name of fs.readdirSync(path.join(webRoot, "assets", "sounds"))) {
  write(`assets/sounds/${name}`, fs.readFileSync(path.join(webRoot, "assets", "sounds", name)));
}
fs.rmSync(ssrOut, { recursive: true, force: true });
const flavourName = flavour.development ? "development" : "release";
console.log(
  `web export written to ${dist} (build ${buildId}, ${flavourName}, API ${flavour.apiBaseUrl}) in ${((Date.now() - started) / 1000).toFixed(1)} s`,
);
