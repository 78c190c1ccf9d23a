// Texts are well-formed Unicode wherever they enter or leave the service. A peer's JSON may spell
// half of a surrogate pair as an escape ("\ud800" with no partner): JavaScript keeps it as a lone
// surrogate, which no UTF-8 reader accepts, so one such character would make a whole answer (every
// server of a catalog, every entry of the history) unreadable. Each lone surrogate becomes U+FFFD
// instead: one bad character costs that character, nothing more.
//
// Bytes decoded as UTF-8 (process output, file names, HTTP bodies) are well-formed already; only
// JSON escapes bring lone surrogates in, and JSON.stringify writes them out as escapes again. So the
// rule works on JSON text: on every text parsed (`parseJson`) and every text written (`toJson`).

// A JSON escape: a surrogate pair, one surrogate of either half, or any other escape (two
// characters, so "\\ud800" — a backslash, then text — is read as the escape it is).
const ESCAPE = /\\(?:u[dD][89abAB][0-9a-fA-F]{2}\\u[dD][c-fC-F][0-9a-fA-F]{2}|u[dD][89a-fA-F][0-9a-fA-F]{2}|[^])/g;
const SURROGATE_ESCAPE = /\\u[dD][89a-fA-F]/;

// JSON text with every lone-surrogate escape replaced by "\ufffd"; pairs and other escapes stay.
export function wellFormedJson(text) {
  if (!SURROGATE_ESCAPE.test(text)) return text;
  return text.replace(ESCAPE, (m) => (m.length === 6 ? '\\ufffd' : m));
}

// JSON.parse for texts from outside (peers, files, callers): every text in the value, keys
// included, is well-formed.
export function parseJson(text) {
  return JSON.parse(wellFormedJson(text));
}

// JSON.stringify for everything the service answers or stores: the text never holds a lone
// surrogate, whatever the value held.
export function toJson(value, replacer, space) {
  const text = JSON.stringify(value, replacer, space);
  return text === undefined ? text : wellFormedJson(text);
}

const isHigh = (c) => c >= 0xd800 && c <= 0xdbff;
const isLow = (c) => c >= 0xdc00 && c <= 0xdfff;

// The first `n` characters of `text` (one fewer rather than half of a pair).
export function headOf(text, n) {
  if (text.length <= n) return text;
  const at = n > 0 && isHigh(text.charCodeAt(n - 1)) ? n - 1 : n;
  return text.slice(0, at);
}

// The last `n` characters of `text` (one fewer rather than half of a pair).
export function tailOf(text, n) {
  if (text.length <= n) return text;
  let at = text.length - n;
  if (isLow(text.charCodeAt(at)) && isHigh(text.charCodeAt(at - 1))) at += 1;
  return text.slice(at);
}
