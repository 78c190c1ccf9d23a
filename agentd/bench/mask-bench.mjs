// Masking of long texts: 1 MB of letters (a run of scheme characters with no URL in it) and 1 MB of
// mixed text with many URLs (credentials, query values) and a server's secrets, through `maskText`
// with that server's secrets. Prints the median and the slowest of the timed runs in ms.
//   node bench/mask-bench.mjs [runs]      (default 20 timed runs after 3 warm-up runs)
import { maskText, serverSecrets } from '../lib/mask.mjs';

const SIZE = 1024 * 1024;
const runs = Math.max(1, Number(process.argv[2]) || 20);
const fill = (unit) => unit.repeat(Math.ceil(SIZE / unit.length)).slice(0, SIZE);

const secrets = serverSecrets({
  url: 'https://mcp.example.test/mcp?key=q-4f1e9a07',
  headers: { Authorization: 'Bearer tok-81c2d4e6f0a1', 'X-Api-Key': 'key-2b7c90d3e5' },
  env: { API_KEY: 'sk-live-5a6b7c8d9e', LOG_LEVEL: 'info' },
});
const line = (i) =>
  `${i} GET https://user:pw-${i}@h${i % 7}.example.test/v1/items?id=${i}&sig=ab${i}cd#frag failed: ` +
  `token tok-81c2d4e6f0a1 (see http://docs.example.test/errors/${i}) "sk-live-5a6b7c8d9e" ftp://x/y\n`;
let mixed = '';
for (let i = 0; mixed.length < SIZE; i += 1) mixed += line(i);
mixed = mixed.slice(0, SIZE);
const urls = (mixed.match(/:\/\//g) || []).length;

function time(text) {
  for (let i = 0; i < 3; i += 1) maskText(text, secrets);
  const samples = [];
  for (let i = 0; i < runs; i += 1) {
    const start = process.hrtime.bigint();
    maskText(text, secrets);
    samples.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  samples.sort((a, b) => a - b);
  return { median: samples[Math.floor(samples.length / 2)], slowest: samples[samples.length - 1] };
}

for (const [name, text] of [
  ['1 MB of letters', fill('abcdefghijklmnopqrstuvwxyz')],
  [`1 MB of mixed text with ${urls} URLs`, mixed],
]) {
  const { median, slowest } = time(text);
  console.log(`mask ${name}: median ${median.toFixed(2)} ms, slowest ${slowest.toFixed(2)} ms (${runs} runs)`);
}
