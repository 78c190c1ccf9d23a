// Which configured values are private: the one rule, decided here and nowhere else. A value a
// server, a login or a program was given is private when its name says so or its form does;
// every other value is ordinary and is never hidden, since hiding it would blot out the same word,
// path or version wherever a server or a person uses it.
//
// | what                         | private                                                        | ordinary (passes as sent)                      |
// |------------------------------|----------------------------------------------------------------|------------------------------------------------|
// | name (header, `env`, query,  | a word of the name (split at "_", "-", ".", blanks, case        | every other name: GIT_AUTHOR_NAME,              |
// | cookie, `--flag=`)           | changes and digits) is PASS, PASSWD, PASSWORD, PASSPHRASE,      | KEYBOARD_LAYOUT, SESSION_TITLE, User-Agent,     |
// |                              | PWD, PW, SECRET(S), TOKEN(S), KEY(S), APIKEY, AUTH,             | PASSENGER_COUNT, BYPASS_PROXY, MONKEY; the      |
// |                              | AUTHORIZATION, CREDENTIAL(S), CREDS, COOKIE(S), SIGNATURE, SIG, | name PWD alone (the shell's working folder)    |
// |                              | BEARER, JWT; SESSION as the last word or before ID; a word      |                                                |
// |                              | ending in PASSWORD, PASSWD, PASSPHRASE, TOKEN, SECRET, APIKEY,  |                                                |
// |                              | SESSIONID or CREDENTIAL (PGPASSWORD, accesstoken)               |                                                |
// | a URL (any value holding one)| its password; its user when it has no password or looks like a  | scheme, host, port, path words, query values   |
// |                              | key; query values with a private name or the form of a key;     | with ordinary names and forms; the user beside |
// |                              | path segments with the form of a key                            | a password ("postgres")                        |
// | a `Cookie` value             | the whole value and each cookie's value                         |                                                |
// | "<scheme> <credential>"      | the credential after the scheme word (Bearer, Basic, …) of a     |                                                |
// |                              | private value; a Basic credential's decoded "user:password",    |                                                |
// |                              | user and password, whatever the name                            |                                                |
// | the form of a key            | a run of 16+ letters and digits holding both that mixes upper   | /home/jane/Documents/Taxes2024,                |
// |                              | and lower case or switches letter/digit 4+ times; a UUID; a     | Mistral-7B-Instruct-v0.2, NorvantaDesktop/2.4.1,|
// |                              | known key prefix (sk-, pk_, rk_, ghp_, gho_, ghu_, ghs_, ghr_,  | x86_64-linux-gnu, en_US.UTF-8, dates, numbers  |
// |                              | github_pat_, glpat-, xoxb-, xoxp-, xoxa-, xoxr-, hf_, npm_)     |                                                |
// |                              | before 8+ key characters holding a digit                        |                                                |
//
// A private value is hidden (see mask.mjs) wherever it shows in a text a person reads, in any
// letter case and across line breaks; one shorter than 8 characters only inside its URL.

// A header name (and the scheme word of a credential): an HTTP token.
export const HEADER_TOKEN = /^[!#$%&'*+.^_`|~0-9A-Za-z-]+$/;

const CREDENTIAL_WORDS = new Set([
  'pass',
  'passwd',
  'password',
  'passphrase',
  'pwd',
  'pw',
  'secret',
  'secrets',
  'token',
  'tokens',
  'key',
  'keys',
  'apikey',
  'auth',
  'authorization',
  'credential',
  'credentials',
  'creds',
  'cookie',
  'cookies',
  'signature',
  'sig',
  'bearer',
  'jwt',
]);
const CREDENTIAL_ENDINGS = ['password', 'passwd', 'passphrase', 'token', 'secret', 'apikey', 'sessionid', 'credential'];

// The words of a name, in lower case: "X-Api-Key" -> x, api, key; "accessToken" -> access, token;
// "OAuth2Token" -> o, auth, 2, token; "GIT_AUTHOR_NAME" -> git, author, name.
export function nameWords(name) {
  const words = [];
  for (const part of name.split(/[^A-Za-z0-9]+/)) {
    for (const m of part.matchAll(/[A-Z]+(?![a-z])|[A-Z]?[a-z]+|[0-9]+/g)) words.push(m[0].toLowerCase());
  }
  return words;
}

// Whether a name (of a header, an `env` variable, a query parameter, a cookie, a flag) says its
// value is a credential: by its words, never by a piece of a word (AUTHOR, KEYBOARD, TITLE are no
// credentials).
export function isCredentialName(name) {
  if (typeof name !== 'string') return false;
  if (name === 'PWD') return false; // the shell's working folder
  const words = nameWords(name);
  return words.some(
    (w, i) =>
      CREDENTIAL_WORDS.has(w) ||
      (w === 'session' && (i === words.length - 1 || words[i + 1] === 'id')) ||
      CREDENTIAL_ENDINGS.some((end) => w.endsWith(end)),
  );
}

const isDigit = (c) => c >= 48 && c <= 57;
const isUpper = (c) => c >= 65 && c <= 90;
const isLower = (c) => c >= 97 && c <= 122;

// A run of letters and digits as random text writes it: 16 or more, letters and digits both, and
// upper and lower case mixed or at least 4 switches between a letter and a digit. Names, words,
// versions and paths have no such run ("Instruct", "Taxes2024", "NorvantaDesktop" are words of one
// run each, split from the rest by "-", "/", "." and "_").
function randomRun(text, start, end) {
  if (end - start < 16) return false;
  let digits = 0;
  let upper = false;
  let lower = false;
  let switches = 0;
  for (let i = start; i < end; i += 1) {
    const c = text.charCodeAt(i);
    if (isDigit(c)) digits += 1;
    else if (isUpper(c)) upper = true;
    else lower = true;
    if (i > start && isDigit(c) !== isDigit(text.charCodeAt(i - 1))) switches += 1;
  }
  if (digits === 0 || digits === end - start) return false;
  return (upper && lower) || switches >= 4;
}

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
const KEY_PREFIX =
  /^(?:sk-|sk_|pk_|rk_|gh[pousr]_|github_pat_|glpat-|xox[abpr]-|hf_|npm_)(?=[A-Za-z0-9_-]{8,}$)[^0-9]*[0-9]/;
// Pieces of a text that are looked at whole: runs without blanks, quotes, separators of lists.
const PIECE = /[^\s"'`<>()[\]{},;:=&?#@/\\]+/g;

// Whether a text holds something with the form of a key (see the table above). One pass.
export function looksLikeCredential(value) {
  if (typeof value !== 'string') return false;
  let start = -1;
  for (let i = 0; i <= value.length; i += 1) {
    const c = i < value.length ? value.charCodeAt(i) : 0;
    if (isDigit(c) || isUpper(c) || isLower(c)) {
      if (start < 0) start = i;
    } else if (start >= 0) {
      if (randomRun(value, start, i)) return true;
      start = -1;
    }
  }
  if (!value.includes('-') && !value.includes('_')) return false;
  for (const [piece] of value.matchAll(PIECE)) if (UUID.test(piece) || KEY_PREFIX.test(piece)) return true;
  return false;
}

// The pieces of a text that have the form of a key, each on its own.
function keyPieces(value, out) {
  for (const [piece] of value.matchAll(PIECE)) if (looksLikeCredential(piece)) out.push(piece);
}

// The credential in a value that names its scheme first ("Bearer <token>", "Basic <credentials>",
// also with a tab or several blanks between): a secret of its own, which a server may repeat alone.
export function credentialOf(value) {
  const m = /^\s*(\S+)\s+(\S[\s\S]*?)\s*$/.exec(value);
  return m && HEADER_TOKEN.test(m[1]) ? m[2] : null;
}

// The decoded "user:password", user and password of a Basic credential.
function basicParts(value, out) {
  const m = /^\s*basic\s+([A-Za-z0-9+/]+={0,2})\s*$/i.exec(value);
  if (!m) return;
  const decoded = Buffer.from(m[1], 'base64').toString('utf8');
  const colon = decoded.indexOf(':');
  if (colon < 0 || decoded.includes('\ufffd')) return;
  out.push(decoded, decoded.slice(0, colon), decoded.slice(colon + 1));
}

// Each cookie's value in "a=1; b=2".
function cookieValues(value, out) {
  for (const part of value.split(';')) {
    const eq = part.indexOf('=');
    if (eq >= 0) out.push(part.slice(eq + 1).trim());
  }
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

// The private parts of one URL: its password (its user too when it has no password or looks like
// a key), query values (and those of a fragment written as a query) private by name or form, and
// path segments with the form of a key; each as written and decoded.
function urlSecrets(raw, out) {
  let url;
  try {
    url = new URL(raw);
  } catch {
    return; // the raw text is masked by the URL rule wherever it appears
  }
  const user = decodeOr(url.username);
  if (url.password === '' || looksLikeCredential(user)) out.push(url.username, user);
  out.push(url.password, decodeOr(url.password));
  for (const segment of url.pathname.split('/')) {
    const decoded = decodeOr(segment);
    if (looksLikeCredential(decoded)) out.push(segment, decoded);
  }
  const parts = [url.search.slice(1)];
  if (url.hash.includes('=')) parts.push(url.hash.slice(1));
  else if (looksLikeCredential(url.hash.slice(1))) out.push(url.hash.slice(1), decodeOr(url.hash.slice(1)));
  for (const part of parts)
    for (const [name, written, decoded] of params(part))
      if (isCredentialName(name) || looksLikeCredential(decoded)) out.push(written, decoded);
}

// The URLs in a value: "scheme://" and what follows up to a blank or a quote.
function urlsIn(value, out) {
  if (!value.includes('://')) return;
  for (const [url] of value.matchAll(/[A-Za-z][A-Za-z0-9+.-]*:\/\/[^\s"'<>`]+/g)) urlSecrets(url, out);
}

// The private parts of one value, given its name (null for a value without one, an argument).
function valueSecrets(name, value, out) {
  if (typeof value !== 'string' || value.trim() === '') return;
  const credential = credentialOf(value);
  if (name !== null && isCredentialName(name)) {
    out.push(value);
    if (credential !== null) out.push(credential);
    if (nameWords(name).some((w) => w === 'cookie' || w === 'cookies')) cookieValues(value, out);
  } else if (looksLikeCredential(value)) {
    out.push(value);
  }
  basicParts(value, out);
  keyPieces(value, out);
  urlsIn(value, out);
}

// A program's arguments: "--name=value", "--name value" and values on their own.
function argSecrets(args, out) {
  let flag = null;
  for (const arg of args) {
    if (typeof arg !== 'string') continue;
    const m = /^--?([A-Za-z][A-Za-z0-9_.-]*)(?:=([\s\S]*))?$/.exec(arg);
    if (m && m[2] !== undefined) valueSecrets(m[1], m[2], out);
    else valueSecrets(flag, arg, out);
    flag = m && m[2] === undefined ? m[1] : null;
  }
}

// The one set of secrets of a configured server or login: the private parts of its headers, `env`
// values, arguments and URL (see the table above).
export function serverSecrets(config) {
  const out = [];
  if (config === null || typeof config !== 'object') return out;
  for (const member of ['headers', 'env'])
    if (config[member] && typeof config[member] === 'object')
      for (const [name, value] of Object.entries(config[member])) valueSecrets(name, value, out);
  if (Array.isArray(config.args)) argSecrets(config.args, out);
  if (typeof config.url === 'string') urlSecrets(config.url, out);
  return [...new Set(out.filter((s) => typeof s === 'string' && s.trim() !== ''))];
}
