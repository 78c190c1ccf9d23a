// Serves web/dist on a loopback port the way the app's asset table does: the file itself, else the
// folder's index.html, else the root page (which routes the address on the client).
import http from "node:http";
import fs from "node:fs";
import path from "node:path";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json",
  ".webmanifest": "application/manifest+json",
  ".png": "image/png",
  ".ico": "image/x-icon",
  ".svg": "image/svg+xml",
  ".mp3": "audio/mpeg",
  ".txt": "text/plain; charset=utf-8",
};

function resolveFile(root, urlPath) {
  let rel;
  try {
    rel = decodeURIComponent(urlPath.split("?")[0]);
  } catch {
    return null;
  }
  const full = path.normalize(path.join(root, rel));
  if (!full.startsWith(root)) return null;
  const candidates = [full, path.join(full, "index.html")];
  for (const c of candidates) {
    try {
      if (fs.statSync(c).isFile()) return c;
    } catch {
      // try the next one
    }
  }
  return path.join(root, "index.html");
}

export function startStaticServer(root) {
  const absRoot = path.resolve(root);
  const server = http.createServer((req, res) => {
    const file = resolveFile(absRoot, req.url ?? "/");
    if (!file) {
      res.writeHead(400).end();
      return;
    }
    const ext = path.extname(file);
    const type = TYPES[ext] ?? (path.basename(file).endsWith("-image") ? "image/png" : "application/octet-stream");
    // The build's scripts and styles carry their content's hash in their names: a browser keeps
    // them (and the code compiled from them) across loads, as it does from any web server. Pages
    // are asked for anew each time.
    const hashed = (req.url ?? "").startsWith("/_app/static/");
    res.writeHead(200, { "content-type": type, "cache-control": hashed ? "max-age=31536000, immutable" : "no-store" });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      resolve({ origin: `http://127.0.0.1:${port}`, close: () => new Promise((r) => server.close(() => r())) });
    });
  });
}
