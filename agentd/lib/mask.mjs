// The one rule for secrets in texts that leave the service (errors, the catalog, history, logs):
// a URL shows no user-info, query values or fragment, and the values the service was given to
// send as a login (header values, a URL's user and password, its query values) are never shown,
// whatever produced the text: our own messages, fetch, a server's error, a system call.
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

// A URL inside running text: a scheme, "://", and everything up to white space or a quote.
const URL_IN_TEXT = /[a-z][a-z0-9+.-]*:\/\/[^\s"'<>`]+/gi;

// Values shorter than this are not hunted for in texts: "1" or "on" would blot out every digit or word.
const MIN_SECRET_LENGTH = 4;

function decodeOr(text) {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

// Every form a secret may take in a text: as given, JSON-escaped, URL-encoded and decoded, and each of its lines.
function secretForms(secrets) {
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
  return [...forms].sort((a, b) => b.length - a.length);
}

// `text` with every URL masked and every form of every secret replaced by "***".
export function maskText(text, secrets = []) {
  if (typeof text !== 'string' || text === '') return text;
  let out = text;
  for (const form of secretForms(secrets)) out = out.split(form).join(MASK);
  return out.replace(URL_IN_TEXT, (url) => maskUrl(url));
}

// The secrets of a configured MCP server: its header values and its URL's user, password and query values.
export function serverSecrets(config) {
  const out = [];
  if (config === null || typeof config !== 'object') return out;
  if (config.headers && typeof config.headers === 'object')
    for (const v of Object.values(config.headers)) if (typeof v === 'string') out.push(v);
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
export function maskError(err, secrets = []) {
  if (!err || typeof err.message !== 'string') return err;
  const masked = maskText(err.message, secrets);
  if (masked === err.message) return err;
  const copy = Object.create(Object.getPrototypeOf(err));
  Object.assign(copy, err);
  Object.defineProperty(copy, 'message', { value: masked, writable: true, configurable: true });
  return copy;
}
