// A TLS origin of a test's own, reachable only through a forward proxy on loopback: the proxy
// takes CONNECT for one host name (on port 443) and connects from 127.0.0.2; the origin refuses
// every connection from any other peer. The origin counts its TLS connections, the requests and
// the refused peers into a file (JSON) as they come. With a delay, the proxy holds every piece it
// passes on that long, each way (a distant server). Any origin may read the answers.
//   node tls_origin_behind_proxy.mjs <cert.pem> <key.pem> <host name> <count file> [delay ms]
// Prints {"proxy": <port>} once both listen. "/any?delay=<ms>" answers "ok /any..." after the delay.
import fs from "node:fs";
import http from "node:http";
import https from "node:https";
import net from "node:net";

const [certFile, keyFile, hostName, countFile, delayText] = process.argv.slice(2);
const passDelay = Number(delayText || 0);
const counts = { connections: 0, requests: 0, refused: 0, tunnels: 0 };
const save = () => fs.writeFileSync(countFile, JSON.stringify(counts));
save();

const origin = https.createServer({ cert: fs.readFileSync(certFile), key: fs.readFileSync(keyFile) }, (req, res) => {
  counts.requests++;
  save();
  const delay = Number(new URL(req.url, "https://origin").searchParams.get("delay") || 0);
  setTimeout(() => {
    res.setHeader("content-type", "text/plain");
    res.setHeader("access-control-allow-origin", "*");
    res.end("ok " + req.url);
  }, delay);
});
origin.keepAliveTimeout = 60000;
origin.on("connection", (socket) => {
  if (socket.remoteAddress !== "127.0.0.2") {
    counts.refused++;
    save();
    socket.destroy();
  }
});
origin.on("secureConnection", () => {
  counts.connections++;
  save();
});

// Passes what `from` gives on to `to`, each piece `passDelay` ms later, in order.
const pass = (from, to) => {
  if (!passDelay) {
    from.pipe(to);
    return;
  }
  from.on("data", (piece) => setTimeout(() => to.write(piece), passDelay));
  from.on("end", () => setTimeout(() => to.end(), passDelay));
};

const proxy = http.createServer((req, res) => {
  res.writeHead(405);
  res.end();
});
proxy.on("connect", (req, client, head) => {
  if (req.url !== hostName + ":443") {
    client.end("HTTP/1.1 403 Forbidden\r\n\r\n");
    return;
  }
  counts.tunnels++;
  save();
  const upstream = net.connect({ port: origin.address().port, host: "127.0.0.1", localAddress: "127.0.0.2" }, () => {
    client.write("HTTP/1.1 200 Connection Established\r\n\r\n");
    if (head.length) upstream.write(head);
    pass(upstream, client);
    pass(client, upstream);
  });
  upstream.on("error", () => client.destroy());
  client.on("error", () => upstream.destroy());
});

origin.listen(0, "127.0.0.1", () => {
  proxy.listen(0, "127.0.0.1", () => console.log(JSON.stringify({ proxy: proxy.address().port })));
});
