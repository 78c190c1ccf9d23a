// Texts from outside: read in time in proportion to their length, whatever they hold, and cut to
// their bounds without keeping part of a secret or of a URL.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { maskText, serverSecrets } from '../lib/mask.mjs';
import { looksLikeCredential } from '../lib/secrets.mjs';
import { parseJson, toJson } from '../lib/well-formed.mjs';
import { cutText, cutMark, MAX_MESSAGE_CHARS } from '../lib/text-bound.mjs';
import { RpcError } from '../lib/errors.mjs';
import { sseParser } from '../lib/mcp-http.mjs';
import { withoutTrailingSlashes } from '../lib/config.mjs';
import { timeScale } from './helpers.mjs';

const SIZE = 200 * 1024;
const fill = (unit) => unit.repeat(Math.ceil(SIZE / unit.length)).slice(0, SIZE);
const secrets = serverSecrets({
  headers: { Authorization: 'Bearer tok-9c1f55aa1' },
  env: { KEY: 'sk-env-value-3141' },
});

// A rule whose time grows with the square of the length takes tens of seconds on 200 KB of these;
// one in proportion to it, a few milliseconds. The budget lies far from both.
function withinLinearBudget(name, work) {
  const budget = 1000 * timeScale();
  const start = performance.now();
  const result = work();
  const took = performance.now() - start;
  assert.ok(took < budget, `${name}: ${Math.round(took)} ms (budget ${Math.round(budget)} ms)`);
  return result;
}

test('masking takes time in proportion to the text, whatever the text holds', () => {
  const cases = [
    ['letters', fill('abcdefghij')],
    ['letters and digits', fill('a1b2c3d4e5')],
    ['scheme characters', fill('a+b.c-d9')],
    ['schemes without an address', fill('ab1://"')],
    ['URLs', fill('https://u:pw-4471@h.test/x?key=q-91&b=2 ')],
    ['mixed', fill('word sk-env-value-3141 x9://h?t=v "http:// tok-9c1f55aa1 ://a<b> aaaaaaaaaaaaaaaaaaaa')],
  ];
  for (const [name, text] of cases) {
    const masked = withinLinearBudget(name, () => maskText(text, secrets));
    for (const secret of ['pw-4471', 'q-91', 'sk-env-value-3141', 'tok-9c1f55aa1'])
      assert.ok(!masked.includes(secret), `${name}: ${secret}`);
  }
});

test('other rules over outside texts take time in proportion to the text', () => {
  withinLinearBudget('trailing slashes', () => assert.equal(withoutTrailingSlashes(`${fill('/')}x/`), `${fill('/')}x`));
  withinLinearBudget('cut', () => cutText(fill('abcdefghij'), 4096, { secrets, keep: 'tail' }));
  // One event of 4 MB, arriving in 4 KB pieces.
  const events = [];
  const parse = sseParser((e) => events.push(e.length));
  const piece = Buffer.from('x'.repeat(4096));
  withinLinearBudget('event stream', () => {
    parse(Buffer.from('data: '));
    for (let i = 0; i < 1024; i += 1) parse(piece);
    parse(Buffer.from('\n\n'));
  });
  assert.deepEqual(events, [4 * 1024 * 1024]);
});

test('an event stream gives the same events however it is split into pieces', () => {
  const stream = 'data: {"a":1}\r\n\r\ndata: one\r\ndata: two\r\n\r\n: note\rdata: é\r\rdata: end\n\n';
  const expected = ['{"a":1}', 'one\ntwo', 'é', 'end'];
  const bytes = Buffer.from(stream);
  for (let at = 0; at <= bytes.length; at += 1) {
    const events = [];
    const parse = sseParser((e) => events.push(e));
    parse(bytes.subarray(0, at));
    parse(bytes.subarray(at));
    assert.deepEqual(events, expected, `split at ${at}`);
  }
});

test('a long text is cut to its bound with a mark, never inside a secret or a URL', () => {
  const key = 'sk-live-0123456789';
  const cases = [
    // [text, bound, options, what is kept (the mark stands for itself)]
    ['short text', 40, {}, 'short text'],
    ['a'.repeat(100), 40, {}, `${'a'.repeat(18)}[… 82 characters cut]`],
    [`hello key ${key} and more text`, 40, { secrets: [key] }, 'hello key [… 32 characters cut]'],
    ['see https://user:pass@h.test/x?k=v and more', 40, {}, 'see [… 39 characters cut]'],
    ['see it: "https://h.test/x?k=v" and more words', 40, {}, 'see it: "[… 36 characters cut]'],
    [`${'x'.repeat(40)} then ${key} tail`, 40, { secrets: [key], keep: 'tail' }, '[… 64 characters cut] tail'],
    ['x'.repeat(30) + ' https://user:pass@h.test/x?k=v', 40, { keep: 'tail' }, '[… 61 characters cut]'],
    ['the end', 40, { keep: 'tail', omitted: 500 }, '[… 500 characters cut]the end'],
    // A character outside the basic plane is kept or dropped whole.
    [`${'a'.repeat(18)}😀${'b'.repeat(40)}`, 40, {}, `${'a'.repeat(18)}[… 42 characters cut]`],
  ];
  for (const [text, bound, options, kept] of cases) {
    const cut = cutText(text, bound, options);
    assert.equal(cut, kept, text);
    assert.ok(cut.length <= bound, text);
  }
  // An error quotes at most the bound of what it was given.
  const error = new RpcError('process_not_found', 'p'.repeat(80000));
  assert.match(error.message, /^process_not_found:p{4000,}\[… \d+ characters cut\]$/);
  assert.ok(error.message.length <= 'process_not_found:'.length + 4096);
});

test('a cut counts from the length of the text, never from a mark a peer wrote into it', () => {
  const marks = (text) => [...text.matchAll(/\[… (\d+) characters cut\]/g)];
  const fake = cutMark(1_000_000_000);
  const cases = [
    // [text, bound, options]: the fake mark dropped, split by the cut, kept, at either end
    [`${'a'.repeat(20)}${fake}${'b'.repeat(233)}`, 40, {}],
    [`${'a'.repeat(30)}${fake}${'b'.repeat(233)}`, 40, {}],
    [`${fake}${'b'.repeat(233)}`, 40, {}],
    [`${'a'.repeat(233)}${fake}${'b'.repeat(20)}`, 40, { keep: 'tail' }],
    [`${'a'.repeat(233)}${fake}`, 40, { keep: 'tail' }],
    [`${'a'.repeat(233)}${fake}`, 40, { keep: 'tail', omitted: 7 }],
    [cutText('c'.repeat(100), 40), 30, {}],
  ];
  for (const [text, bound, options] of cases) {
    const cut = cutText(text, bound, options);
    assert.ok(cut.length <= bound, cut);
    const own = options.keep === 'tail' ? marks(cut)[0] : marks(cut).at(-1);
    const kept = cut.length - own[0].length;
    assert.equal(Number(own[1]), text.length + (options.omitted ?? 0) - kept, `${cut} counts what was cut`);
  }
});

test('an error is cut once: its whole message keeps to the bound, and the history and the log keep it as it is', () => {
  for (const code of ['x', 'mcp_request_failed', 'c'.repeat(200)]) {
    const message = new RpcError(code, `${cutMark(1_000_000_000)}${'e'.repeat(9000)}`).message;
    assert.ok(message.length <= MAX_MESSAGE_CHARS, code);
    assert.equal(cutText(message, MAX_MESSAGE_CHARS), message);
    const [, count] = /\[… (\d+) characters cut\]$/.exec(message);
    assert.equal(
      Number(count),
      code.length + 1 + cutMark(1_000_000_000).length + 9000 - (message.length - cutMark(count).length),
    );
  }
});

test('JSON read or written by the service never holds half of a surrogate pair', () => {
  const cases = [
    // [JSON text as sent, the value read]
    ['"a\\ud800b"', 'a\ufffdb'],
    ['"\\udc00"', '\ufffd'],
    ['"\\uD83D\\uDE00"', '\u{1F600}'],
    ['"\\ud800\\ud800\\udc00"', '\ufffd\u{10000}'],
    ['"\\udc00\\ud800"', '\ufffd\ufffd'],
    ['"\\\\ud800"', '\\ud800'],
    ['"\\\\\\ud800"', '\\\ufffd'],
    ['{"k\\udbff":["\\udfff",1]}', { 'k\ufffd': ['\ufffd', 1] }],
  ];
  for (const [text, value] of cases) assert.deepEqual(parseJson(text), value, text);
  const written = toJson({ ['k\ud800']: ['\udc00x', 'pair \u{1F600}', 'a\\ud800'] });
  assert.equal(written, '{"k\\ufffd":["\\ufffdx","pair \u{1F600}","a\\\\ud800"]}');
});

// The secrets of one server, in forms a text may take: none of them shows, whatever the form.
test('a secret is found in every form a text spells it in', () => {
  const secrets = serverSecrets({
    url: 'https://mcp.test/mcp?key=abc+def+QUERY77&region=eu-west-1',
    headers: { Authorization: 'Bearer\tTOK-8812-abcd', 'X-Api-Key': 'Ab/cd+ef=gh==XYZ' },
    env: { API_SECRET: 'clé-secrète-4242' },
  });
  const cases = [
    'key=abc+def+QUERY77',
    'key=abc%20def%20QUERY77',
    'abc def QUERY77',
    'cl\\u00e9-secr\\u00e8te-4242',
    'Ab%2fcd%2bef%3dgh%3d%3dXYZ',
    'Ab\\/cd+ef=gh==XYZ',
    'Ab/cd ef=gh==XYZ',
    'Bearer\tTOK-8812-abcd',
    'TOK-8812-abcd',
    // Forms beyond those: hex digits of mixed case in one text, percent-encoded UTF-8 and ASCII,
    // JSON escapes of plain letters, blanks spelt as escapes or line ends, a credential between
    // JSON-escaped quotes after an escaped tab.
    'cl%C3%a9-secr%c3%A8te-4242',
    'cl%C3%A9%2Dsecr%C3%A8te%2D4242',
    '\\u0063l\\u00E9\\u002dsecr\\u00E8te\\u002d4242',
    'abc\\u0020def\\tQUERY77',
    'abc\r\n def+%20QUERY77',
    'Ab\\u002fcd\\u002bef\\u003dgh\\u003d\\u003dXYZ',
    '\\"Bearer\\tTOK-8812-abcd\\"',
  ];
  for (const form of cases) {
    const shown = maskText(`before ${form} after`, secrets);
    for (const piece of ['QUERY77', '4242', 'XYZ', '8812'])
      assert.ok(!shown.includes(piece), `${JSON.stringify(form)} shows as ${JSON.stringify(shown)}`);
    assert.match(shown, /^before .*\*\*\*.* after$/, form);
  }
  // A secret split by a cut is left out whole, whatever its form.
  const text = `${'x'.repeat(30)} Ab%2fcd%2bef%3dgh%3d%3dXYZ ${'y'.repeat(30)}`;
  for (let bound = 30; bound < text.length; bound += 1) {
    const cut = cutText(text, bound, { secrets });
    assert.ok(!/Ab%2f|d%3dXY|cd%2bef/.test(cut) || cut.includes('Ab%2fcd%2bef%3dgh%3d%3dXYZ'), cut);
  }
});

test('ordinary values are no secrets; values that are credentials by name or by look are', () => {
  const config = {
    url: 'https://api.example.com/mcp?region=eu-west-1&lang=en&api_key=k-123456789&x=9f8e7d6c5b4a39281706',
    headers: {
      'Content-Type': 'application/json',
      Accept: 'text/event-stream',
      'X-Request-Source': 'norvanta-desktop',
      Cookie: 'sid=abcdefgh1234',
      'X-Session': 'session-value-1',
      'Proxy-Authorization': 'Basic dXNlcjpwYXNz',
    },
    env: {
      NODE_ENV: 'production',
      TZ: 'Europe/Berlin',
      LANG: 'en_US.UTF-8',
      DEBUG: 'true',
      HOST: 'db1.internal.example.com',
      PATH: '/usr/local/bin:/usr/bin',
      TRIPLE: 'x86_64-linux-gnu',
      DB_PASSWORD: 'hunter2-hunter2',
      GITHUB_TOKEN: 'ghp-token-value',
      WEBHOOK_SIGNATURE: 'sig-value-22',
      ANY: 'sk_4eC39HqLyjWDarjtT1zdp7dc',
    },
  };
  const secrets = serverSecrets(config);
  for (const ordinary of [
    'production',
    'Europe/Berlin',
    'en_US.UTF-8',
    'true',
    'application/json',
    'text/event-stream',
    'norvanta-desktop',
    'db1.internal.example.com',
    'api.example.com',
    'eu-west-1',
    'x86_64-linux-gnu',
    '/usr/local/bin:/usr/bin',
  ]) {
    assert.ok(!secrets.some((s) => s.includes(ordinary)), `${ordinary} is not a secret`);
    assert.equal(maskText(`deploy_${ordinary} {"${ordinary}":1}`, secrets), `deploy_${ordinary} {"${ordinary}":1}`);
  }
  for (const secret of [
    'sid=abcdefgh1234',
    'session-value-1',
    'dXNlcjpwYXNz',
    'hunter2-hunter2',
    'ghp-token-value',
    'sig-value-22',
    'sk_4eC39HqLyjWDarjtT1zdp7dc',
    'k-123456789',
    '9f8e7d6c5b4a39281706',
  ])
    assert.equal(maskText(`said ${secret}.`, secrets), 'said ***.', secret);

  const looks = [
    // [value, looks like a credential]
    ['sk_4eC39HqLyjWDarjtT1zdp7dc', true],
    ['x7k2m9p4q8w3e6r1t5y0', true],
    ['eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln', true],
    ['123e4567-e89b-12d3-a456-426614174000', true],
    ['production-eu-west-deployment', false],
    ['/usr/local/lib/python3/site-packages', false],
    ['2026-01-01T00:00:00Z', false],
    ['12345678901234567890', false],
    ['MAXIMUM_CONNECTIONS_ALLOWED', false],
  ];
  for (const [value, expected] of looks) assert.equal(looksLikeCredential(value), expected, value);
});

// Every JSON text the service reads goes through the one reader that makes its texts well-formed.
test('JSON is read only through the well-formed reader', () => {
  const lib = new URL('../lib/', import.meta.url);
  const readers = fs
    .readdirSync(lib)
    .filter((f) => f.endsWith('.mjs') && f !== 'well-formed.mjs')
    .filter((f) => /JSON\.parse\(|\.json\(\)/.test(fs.readFileSync(new URL(f, lib), 'utf8')));
  assert.deepEqual(readers, []);
});
