// The one rule for secrets in texts a person reads (errors, logs, history, a server's titles and
// descriptions): a URL shows no user-info, query values or fragment, and a server's secrets (see
// secrets.mjs) are never shown, whatever produced the text: our own messages, fetch, a server's
// error, a system call. Every rule here takes time in proportion to the text.
import { fold, read, spansOf } from './text-forms.mjs';
import { looksLikeCredential } from './secrets.mjs';

export { HEADER_TOKEN, serverSecrets } from './secrets.mjs';

export const MASK = '***';

// Credentials, query values, fragments and path segments with the form of a key (see secrets.mjs)
// of a URL are never shown: "https://u:p@h/api/sk-…/x?key=abc&flag#t" ->
// "https://***@h/api/***/x?key=***&flag#***". Text only, nothing is normalised, so the desktop
// program's own listing shows the same text.
function maskPath(path) {
  if (!path.includes('/')) return path;
  return path
    .split('/')
    .map((segment) => (looksLikeCredential(decodeOr(segment)) ? MASK : segment))
    .join('/');
}

function decodeOr(text) {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

export function maskUrl(raw) {
  let out = '';
  let rest = 0;
  const schemeEnd = raw.indexOf('://');
  if (schemeEnd >= 0) {
    const authorityStart = schemeEnd + 3;
    let authorityEnd = raw.slice(authorityStart).search(/[/?#]/);
    authorityEnd = authorityEnd < 0 ? raw.length : authorityStart + authorityEnd;
    const authority = raw.slice(authorityStart, authorityEnd);
    out += raw.slice(0, authorityStart);
    const at = authority.lastIndexOf('@');
    out += at >= 0 ? `${MASK}${authority.slice(at)}` : authority;
    rest = authorityEnd;
  }
  let fragment = raw.indexOf('#', rest);
  if (fragment < 0) fragment = raw.length;
  const queryStart = raw.indexOf('?', rest);
  if (queryStart < 0 || queryStart > fragment) {
    out += maskPath(raw.slice(rest, fragment));
  } else {
    out += `${maskPath(raw.slice(rest, queryStart))}?`;
    out += raw
      .slice(queryStart + 1, fragment)
      .split('&')
      .map((part) => {
        const eq = part.indexOf('=');
        return eq >= 0 && eq + 1 < part.length ? `${part.slice(0, eq + 1)}${MASK}` : part;
      })
      .join('&');
  }
  if (fragment < raw.length) out += fragment + 1 < raw.length ? `#${MASK}` : '#';
  return out;
}

// A URL inside running text: a scheme (a letter, then letters, digits, "+", "." or "-"), "://",
// and everything up to white space, a quote or an angle bracket. Found by one pass over the text
// (every "://" is looked at once, every character of a scheme or an address at most twice), so a
// text takes time in proportion to its length, whatever it holds.
const URL_TAIL = /[^\s"'<>`]+/y;

function isLetter(c) {
  return (c >= 0x61 && c <= 0x7a) || (c >= 0x41 && c <= 0x5a);
}

function isSchemeChar(c) {
  return isLetter(c) || (c >= 0x30 && c <= 0x39) || c === 0x2b || c === 0x2e || c === 0x2d;
}

// [start, end) of every URL in `text`, in order.
export function urlSpans(text) {
  const spans = [];
  let from = 0;
  let at = text.indexOf('://');
  while (at >= 0) {
    let start = at;
    while (start > from && isSchemeChar(text.charCodeAt(start - 1))) start -= 1;
    while (start < at && !isLetter(text.charCodeAt(start))) start += 1;
    URL_TAIL.lastIndex = at + 3;
    if (start < at && URL_TAIL.test(text)) {
      from = URL_TAIL.lastIndex;
      spans.push([start, from]);
      at = text.indexOf('://', from);
    } else {
      at = text.indexOf('://', at + 1);
    }
  }
  return spans;
}

// Values shorter than this are not hunted for in texts: they would blot out ordinary words and
// numbers ("true", "info", "8080") wherever they stand. A URL's user, password and query values
// are hidden by the URL rule wherever the URL itself appears, whatever their length.
export const MIN_SECRET_LENGTH = 8;

// No secrets (the default: the URL rule alone).
const NONE = Object.freeze([]);

// What is looked for, in a text as it stands and in its reading (see text-forms.mjs), in any letter
// case, to find a secret in whatever form it takes there: as given and trimmed, each of its lines,
// JSON-escaped and URL-encoded as a program would write it, and read (so that a text spelling it
// with other escapes, encodings, cases or blanks, or broken over lines, is found in the text's
// reading); a secret that is itself written encoded (a query value) also as it reads decoded. In
// lower case, longest first.
const formsCache = new WeakMap();
export function secretForms(secrets) {
  const known = formsCache.get(secrets);
  if (known) return known;
  const forms = new Set();
  const addForm = (s) => {
    if (typeof s === 'string' && s.length >= MIN_SECRET_LENGTH) forms.add(fold(s));
  };
  for (const s of secrets) {
    if (typeof s !== 'string' || s === '') continue;
    addForm(s);
    addForm(s.trim());
    addForm(JSON.stringify(s).slice(1, -1));
    addForm(encodeURIComponent(s));
    addForm(read(s));
    addForm(read(read(s)));
    for (const line of s.split(/\r\n|\r|\n|\0/)) addForm(line.trim());
  }
  const list = [...forms].sort((a, b) => b.length - a.length);
  formsCache.set(secrets, list);
  return list;
}

// `text` with every secret, in whatever form it takes there, replaced by "***".
export function hideSecrets(text, secrets = NONE) {
  if (typeof text !== 'string' || text === '') return text;
  const spans = spansOf(text, secretForms(secrets));
  if (spans.length === 0) return text;
  let out = '';
  let last = 0;
  for (const [start, end] of spans) {
    out += text.slice(last, start) + MASK;
    last = end;
  }
  return out + text.slice(last);
}

// `text` with every form of every secret replaced by "***" and every URL masked.
export function maskText(text, secrets = NONE) {
  if (typeof text !== 'string' || text === '') return text;
  const hidden = hideSecrets(text, secrets);
  let out = '';
  let last = 0;
  for (const [start, end] of urlSpans(hidden)) {
    out += hidden.slice(last, start) + maskUrl(hidden.slice(start, end));
    last = end;
  }
  return last === 0 ? hidden : out + hidden.slice(last);
}

// An error with its message masked; the code and the class stay.
export function maskError(err, secrets = NONE) {
  if (!err || typeof err.message !== 'string') return err;
  const masked = maskText(err.message, secrets);
  if (masked === err.message) return err;
  const copy = Object.create(Object.getPrototypeOf(err));
  Object.assign(copy, err);
  Object.defineProperty(copy, 'message', { value: masked, writable: true, configurable: true });
  return copy;
}
