// A text as it reads once the forms a text can take are undone, with the way back to the text
// itself: percent-encoding (of any case, UTF-8 sequences whole), "+" as a blank, JSON escapes
// ("\uXXXX" of any case, "\/", "\"", "\\", "\n", "\t", …), and white space (blanks, tabs, line
// ends, encoded blanks) left out. A secret is looked for in this reading, so it is found
// whichever of these forms (or mix of them) a text spells it in. One pass, in proportion to the text.

const HEX = /^[0-9a-fA-F]$/;
const SIMPLE_ESCAPES = { '/': '/', '"': '"', '\\': '\\', b: '\b', f: '\f', n: '\n', r: '\r', t: '\t' };
const FORMS = /[%+\\\s]/;

function hexAt(text, i, n) {
  if (i + n > text.length) return -1;
  for (let k = i; k < i + n; k += 1) if (!HEX.test(text[k])) return -1;
  return parseInt(text.slice(i, i + n), 16);
}

// The byte of "%XX" at `i`, or -1.
const percentByte = (text, i) => (text.charCodeAt(i) === 0x25 ? hexAt(text, i + 1, 2) : -1);

// The character spelt by a run of percent-encoded bytes at `i`: [character, length], or null.
function percentChar(text, i) {
  const lead = percentByte(text, i);
  if (lead < 0) return null;
  if (lead < 0x80) return [String.fromCharCode(lead), 3];
  const need =
    lead >= 0xf0 && lead <= 0xf4 ? 4 : lead >= 0xe0 && lead <= 0xef ? 3 : lead >= 0xc2 && lead <= 0xdf ? 2 : 0;
  if (need === 0) return null;
  const bytes = [lead];
  for (let k = 1; k < need; k += 1) {
    const b = percentByte(text, i + 3 * k);
    if (b < 0 || (b & 0xc0) !== 0x80) return null;
    bytes.push(b);
  }
  const decoded = Buffer.from(bytes).toString('utf8');
  return decoded.includes('\ufffd') ? null : [decoded, 3 * need];
}

// The character spelt by a JSON escape at `i` (a backslash): [character, length], or null.
function escapeChar(text, i) {
  const c = text[i + 1];
  if (c === 'u') {
    const unit = hexAt(text, i + 2, 4);
    return unit < 0 ? null : [String.fromCharCode(unit), 6];
  }
  return c !== undefined && Object.hasOwn(SIMPLE_ESCAPES, c) ? [SIMPLE_ESCAPES[c], 2] : null;
}

// White space as JavaScript's \s knows it.
function isBlank(c) {
  if (c <= 0x20) return c === 0x20 || (c >= 0x09 && c <= 0x0d);
  if (c < 0xa0) return false;
  return (
    c === 0xa0 ||
    c === 0x1680 ||
    (c >= 0x2000 && c <= 0x200a) ||
    c === 0x2028 ||
    c === 0x2029 ||
    c === 0x202f ||
    c === 0x205f ||
    c === 0x3000 ||
    c === 0xfeff
  );
}

// Where a form to undo may start: "%", "+", "\\", white space.
const SPECIAL = /[%+\\\s]/g;

// {text, toText, toTextEnd}: the reading of `text`, `toText(at)`, where the character at `at` of
// the reading starts in `text`, and `toTextEnd(at)`, where the character before `at` ends there.
// The reading is kept as segments: runs of characters that read as themselves, and single
// characters read from a form. White space, written or spelt as a form, is left out of the
// reading, so a secret broken over lines or spaced out reads whole. `toText` is null when the
// reading is the text itself.
export function readingOf(text) {
  if (!FORMS.test(text)) return { text, toText: null, toTextEnd: null };
  const parts = [];
  const segReading = [];
  const segText = [];
  const segLength = []; // characters of `text` a segment spans; -1 for a run read as itself
  const segment = (piece, at, spans) => {
    segReading.push(length);
    segText.push(at);
    segLength.push(spans);
    parts.push(piece);
    length += piece.length;
  };
  let length = 0;
  for (let i = 0; i < text.length;) {
    SPECIAL.lastIndex = i;
    const found = SPECIAL.exec(text);
    const next = found ? found.index : text.length;
    if (next > i) {
      segment(text.slice(i, next), i, -1);
      i = next;
      if (!found) break;
    }
    const code = text.charCodeAt(i);
    let ch = text[i];
    let len = 1;
    if (code === 0x25) [ch, len] = percentChar(text, i) ?? [ch, 1];
    else if (code === 0x5c) [ch, len] = escapeChar(text, i) ?? [ch, 1];
    else if (code === 0x2b) ch = ' ';
    if (ch.length !== 1 || !isBlank(ch.charCodeAt(0))) segment(ch, i, len);
    i += len;
  }
  // The segment holding character `at` of the reading.
  const segmentOf = (at) => {
    let lo = 0;
    let hi = segReading.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (segReading[mid] <= at) lo = mid;
      else hi = mid - 1;
    }
    return lo;
  };
  const toText = (at) => {
    if (at >= length) return text.length;
    const k = segmentOf(at);
    return segLength[k] < 0 ? segText[k] + (at - segReading[k]) : segText[k];
  };
  const toTextEnd = (at) => {
    if (at <= 0) return 0;
    const k = segmentOf(at - 1);
    return segLength[k] < 0 ? segText[k] + (at - segReading[k]) : segText[k] + segLength[k];
  };
  return { text: parts.join(''), toText, toTextEnd };
}

// A text read the same way, on its own (for the secrets themselves).
export function read(text) {
  return readingOf(text).text;
}

// A text in lower case, character for character (a letter whose lower case is longer stays).
export function fold(text) {
  const lower = text.toLowerCase();
  if (lower.length === text.length) return lower;
  let out = '';
  for (let i = 0; i < text.length; i += 1) {
    const c = text[i];
    const l = c.toLowerCase();
    out += l.length === 1 ? l : c;
  }
  return out;
}

// [start, end) in `text` of every occurrence of every form (given in lower case, see fold), found
// in any letter case in the text as it stands and in its reading; overlapping spans merged, in
// order.
export function spansOf(text, forms) {
  if (forms.length === 0 || text === '') return [];
  const spans = [];
  const find = (haystack, toText, toTextEnd) => {
    for (const form of forms)
      for (let at = haystack.indexOf(form); at >= 0; at = haystack.indexOf(form, at + form.length))
        spans.push(toText ? [toText(at), toTextEnd(at + form.length)] : [at, at + form.length]);
  };
  find(fold(text), null, null);
  const reading = readingOf(text);
  if (reading.toText) find(fold(reading.text), reading.toText, reading.toTextEnd);
  if (spans.length === 0) return spans;
  spans.sort((a, b) => a[0] - b[0] || b[1] - a[1]);
  const merged = [spans[0]];
  for (const [s, e] of spans.slice(1)) {
    const last = merged[merged.length - 1];
    if (s <= last[1]) last[1] = Math.max(last[1], e);
    else merged.push([s, e]);
  }
  return merged;
}
