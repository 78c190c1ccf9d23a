// The one rule for secrets in texts that leave the service (errors, the catalog, history, logs):
// a URL shows no user-info, query values or fragment, and the values a server was given (header
// values and the credentials in them, `env` values, a URL's user, password and query values) are
// never shown, whatever produced the text: our own messages, fetch, a server's error or its own
// names and descriptions, a system call. Every rule here takes time in proportion to the text.
export const MASK = '***';

// Credentials, query values and fragments of a URL are never shown:
// "https://u:p@h/x?key=abc&flag#t" -> "https://***@h/x?key=***&flag#***". Text only, nothing is
// normalised, so the desktop program's own listing shows the same text.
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
    out += raw.slice(rest, fragment);
  } else {
    out += raw.slice(rest, queryStart + 1);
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

function decodeOr(text) {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

// No secrets (the default: the URL rule alone).
const NONE = Object.freeze([]);

// Every form a secret may take in a text: as given, JSON-escaped, URL-encoded and decoded, and each
// of its lines; longest first, so a longer form is hidden whole before a shorter one inside it.
const formsCache = new WeakMap();
export function secretForms(secrets) {
  const known = formsCache.get(secrets);
  if (known) return known;
  const forms = new Set();
  const addForm = (s) => {
    if (typeof s === 'string' && s.length >= MIN_SECRET_LENGTH) forms.add(s);
  };
  for (const s of secrets) {
    if (typeof s !== 'string' || s === '') continue;
    addForm(s);
    addForm(s.trim());
    addForm(JSON.stringify(s).slice(1, -1));
    addForm(encodeURIComponent(s));
    addForm(decodeOr(s));
    for (const line of s.split(/\r\n|\r|\n|\0/)) addForm(line.trim());
  }
  const list = [...forms].sort((a, b) => b.length - a.length);
  formsCache.set(secrets, list);
  return list;
}

// `text` with every form of every secret replaced by "***".
export function hideSecrets(text, secrets = NONE) {
  if (typeof text !== 'string' || text === '') return text;
  let out = text;
  for (const form of secretForms(secrets)) if (out.includes(form)) out = out.split(form).join(MASK);
  return out;
}

// A JSON value from a server (a schema, a tool's result) with the secrets hidden in every text of
// it, keys included; nothing else changes.
export function hideSecretsIn(value, secrets = NONE) {
  if (secretForms(secrets).length === 0) return value;
  if (typeof value === 'string') return hideSecrets(value, secrets);
  if (Array.isArray(value)) return value.map((v) => hideSecretsIn(v, secrets));
  if (value === null || typeof value !== 'object') return value;
  const out = {};
  // Defined, not assigned: a key "__proto__" stays a key.
  for (const [k, v] of Object.entries(value))
    Object.defineProperty(out, hideSecrets(k, secrets), {
      value: hideSecretsIn(v, secrets),
      enumerable: true,
      writable: true,
      configurable: true,
    });
  return out;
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

// A header name (and the scheme word of a credential): an HTTP token.
export const HEADER_TOKEN = /^[!#$%&'*+.^_`|~0-9A-Za-z-]+$/;

// The value of an Authorization-style header may name its scheme first ("Bearer <token>",
// "Basic <credentials>"): the part after it is a secret of its own, which a server may repeat alone.
function credentialOf(value) {
  const text = value.trim();
  const blank = text.indexOf(' ');
  if (blank <= 0 || !HEADER_TOKEN.test(text.slice(0, blank))) return null;
  const rest = text.slice(blank + 1).trim();
  return rest === '' ? null : rest;
}

// The one set of secrets of a configured MCP server: every header value and the credential in it,
// every `env` value (of a stdio server), and its URL's user, password, query values and fragment.
export function serverSecrets(config) {
  const out = [];
  if (config === null || typeof config !== 'object') return out;
  if (config.headers && typeof config.headers === 'object')
    for (const v of Object.values(config.headers)) {
      if (typeof v !== 'string') continue;
      out.push(v);
      const credential = credentialOf(v);
      if (credential !== null) out.push(credential);
    }
  if (config.env && typeof config.env === 'object')
    for (const v of Object.values(config.env)) if (typeof v === 'string') out.push(v);
  if (typeof config.url === 'string') {
    let url = null;
    try {
      url = new URL(config.url);
    } catch {
      /* the raw text is masked by the URL rule */
    }
    if (url) {
      out.push(url.username, url.password, decodeOr(url.username), decodeOr(url.password));
      for (const v of url.searchParams.values()) out.push(v);
      if (url.hash.length > 1) out.push(url.hash.slice(1));
    }
  }
  return out.filter((s) => s !== '');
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
