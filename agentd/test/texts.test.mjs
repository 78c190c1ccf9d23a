// Texts from outside: read in time in proportion to their length, whatever they hold, and cut to
// their bounds without keeping part of a secret or of a URL.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { maskText, serverSecrets } from '../lib/mask.mjs';
import { cutText } from '../lib/text-bound.mjs';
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
