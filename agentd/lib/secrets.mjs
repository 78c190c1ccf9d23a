// Which values a configured MCP server was given are its secrets. A value is a secret by what it
// is: the value of a credential header or of a name that says it holds one, a URL's user and
// password, or a value that looks like a credential wherever it stands. Every other value is
// ordinary ("production", "Europe/Berlin", "application/json", "en_US.UTF-8", "true", a host name)
// and is never hidden: hiding it would blot out the same word wherever a server or a person uses it.

// A header name (and the scheme word of a credential): an HTTP token.
export const HEADER_TOKEN = /^[!#$%&'*+.^_`|~0-9A-Za-z-]+$/;

// Header, `env` and query names that say their value is a credential: Authorization,
// Proxy-Authorization, Cookie, and any name holding one of these words (X-Api-Key, API_TOKEN,
// client_secret, DB_PASSWORD, X-Auth, SESSION_ID, X-Amz-Signature, …).
const CREDENTIAL_NAME = /key|token|secret|passw(?:or)?d|passphrase|auth|session|signature|cookie|credential/i;

export function isCredentialName(name) {
  return typeof name === 'string' && CREDENTIAL_NAME.test(name);
}

// A value looks like a credential when it holds a run of at least 16 characters of the alphabets
// keys and tokens are written in (letters, digits, "+", "/", "=", "_", "-", "~": plain, hex,
// base64, base64url) that holds letters and digits and either mixes upper and lower case or
// switches between a letter and a digit at least 4 times, as random text does. Words, paths, host
// names, locales, dates and versions have no such run: dots, colons and blanks split them, and
// their letters are words of one case with a number here and there ("x86_64-linux-gnu"). Such a
// value is hidden whatever its name. The rule leans towards hiding: a value taken for a credential
// is only hidden in texts a person reads, never in what a server says.
const TOKEN_RUN = /[A-Za-z0-9+/=_~-]{16,}/g;
const isDigit = (c) => c >= 48 && c <= 57;
const isLetter = (c) => (c >= 65 && c <= 90) || (c >= 97 && c <= 122);

function randomLooking(run) {
  let digits = 0;
  let switches = 0;
  for (let i = 0; i < run.length; i += 1) {
    const c = run.charCodeAt(i);
    if (isDigit(c)) digits += 1;
    if (i > 0) {
      const b = run.charCodeAt(i - 1);
      if ((isDigit(b) && isLetter(c)) || (isLetter(b) && isDigit(c))) switches += 1;
    }
  }
  if (digits === 0 || digits === run.length) return false;
  return (/[A-Z]/.test(run) && /[a-z]/.test(run)) || switches >= 4;
}

export function looksLikeCredential(value) {
  if (typeof value !== 'string') return false;
  for (const [run] of value.matchAll(TOKEN_RUN)) if (randomLooking(run)) return true;
  return false;
}

// The credential in a header value that names its scheme first ("Bearer <token>", "Basic
// <credentials>", also with a tab or several blanks between): a secret of its own, which a server
// may repeat alone.
export function credentialOf(value) {
  const m = /^\s*(\S+)\s+(\S[\s\S]*?)\s*$/.exec(value);
  return m && HEADER_TOKEN.test(m[1]) ? m[2] : null;
}

// The secrets of one named value (a header, an `env` variable, a query parameter).
function namedSecrets(name, value, out) {
  if (typeof value !== 'string' || value.trim() === '') return;
  const credential = credentialOf(value);
  if (isCredentialName(name)) {
    out.push(value);
    if (credential !== null) out.push(credential);
    return;
  }
  if (looksLikeCredential(value)) out.push(value);
  if (credential !== null && looksLikeCredential(credential)) out.push(credential);
}

function decodeOr(text) {
  try {
    return decodeURIComponent(text.replace(/\+/g, ' '));
  } catch {
    return text;
  }
}

// "a=1&b=2" as [name, value as written, value decoded].
function params(text) {
  return text
    .split('&')
    .filter((part) => part !== '')
    .map((part) => {
      const eq = part.indexOf('=');
      const written = eq < 0 ? '' : part.slice(eq + 1);
      return [decodeOr(eq < 0 ? part : part.slice(0, eq)), written, decodeOr(written)];
    });
}

// A URL's user and password, and its query values (and those of a fragment written as a query)
// that are credentials by name or look like one: each as written and decoded.
function urlSecrets(raw, out) {
  let url;
  try {
    url = new URL(raw);
  } catch {
    return; // the raw text is masked by the URL rule wherever it appears
  }
  out.push(url.username, url.password, decodeOr(url.username), decodeOr(url.password));
  const parts = [url.search.slice(1)];
  if (url.hash.includes('=')) parts.push(url.hash.slice(1));
  else if (looksLikeCredential(url.hash.slice(1))) out.push(url.hash.slice(1), decodeOr(url.hash.slice(1)));
  for (const part of parts)
    for (const [name, written, decoded] of params(part))
      if (isCredentialName(name) || looksLikeCredential(decoded)) out.push(written, decoded);
}

// The one set of secrets of a configured MCP server: its credential headers and the credentials in
// them, its `env` values that are secrets by name, its URL's user, password and credential query
// values, and any of its header, `env` or query values that looks like a credential.
export function serverSecrets(config) {
  const out = [];
  if (config === null || typeof config !== 'object') return out;
  if (config.headers && typeof config.headers === 'object')
    for (const [name, value] of Object.entries(config.headers)) namedSecrets(name, value, out);
  if (config.env && typeof config.env === 'object')
    for (const [name, value] of Object.entries(config.env)) namedSecrets(name, value, out);
  if (typeof config.url === 'string') urlSecrets(config.url, out);
  return [...new Set(out.filter((s) => typeof s === 'string' && s !== ''))];
}
