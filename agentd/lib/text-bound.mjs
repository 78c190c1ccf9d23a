// Bounds on texts that come from outside (a server's messages, names and descriptions, the tail of
// its error output, arguments quoted back in an error): each is cut to its bound before it is
// masked, stored or sent on, so no text costs more than its bound, however long it arrived. A cut
// is marked where it was made ("[… N characters cut]"), N counted from the text's own length (a
// mark already in the text, whoever wrote it, is characters like any other), and it never keeps
// part of a secret or of a URL: a secret or URL that the bound would split is left out whole. A
// text is cut once, where it is made: a message that quotes a cut text is bounded so that it need
// not be cut again (see errors.mjs).
import { secretForms, urlSpans } from './mask.mjs';
import { spansOf } from './text-forms.mjs';

// An error's detail, a history summary or error message, a log line.
export const MAX_MESSAGE_CHARS = 4096;
// A server's own texts in the catalog: names, titles, versions, descriptions.
export const MAX_PEER_TEXT_CHARS = 16384;

const NO_SECRETS = Object.freeze([]);

export function cutMark(count) {
  return `[… ${count} characters cut]`;
}

// Characters that end a URL in running text (see urlSpans).
function endsUrl(c) {
  return /[\s"'<>`]/.test(String.fromCharCode(c));
}

function isHighSurrogate(c) {
  return c >= 0xd800 && c <= 0xdbff;
}

// The start of the run of characters without a URL end that holds position `at`.
function runStart(text, at) {
  let i = at;
  while (i > 0 && !endsUrl(text.charCodeAt(i - 1))) i -= 1;
  return i;
}

function runEnd(text, at) {
  let i = at;
  while (i < text.length && !endsUrl(text.charCodeAt(i))) i += 1;
  return i;
}

// Whether position `at` lies inside a run (the characters on both sides of it belong to it).
function insideRun(text, at) {
  return at > 0 && at < text.length && !endsUrl(text.charCodeAt(at - 1)) && !endsUrl(text.charCodeAt(at));
}

// How far from a cut a secret that it splits may start or end: its longest form, every character
// of it spelt as a JSON escape ("\uXXXX"), and some blanks.
const reachOf = (forms) => 6 * forms[0].length + 64;

// The cut moved back (head) or on (tail) past a secret it would split, in any form (see
// text-forms.mjs); only the text within reach of the cut is read.
function pastSecrets(text, at, forms, keep) {
  if (forms.length === 0) return at;
  const from = Math.max(0, at - reachOf(forms));
  const to = Math.min(text.length, at + reachOf(forms));
  for (const [start, end] of spansOf(text.slice(from, to), forms))
    if (from + start < at && from + end > at) return keep === 'head' ? from + start : from + end;
  return at;
}

// The cut moved back (head) to the start of a URL it would split, or on (tail) to its end.
function pastUrl(text, at, keep) {
  if (!insideRun(text, at)) return at;
  const start = runStart(text, at);
  if (keep === 'head') {
    const url = urlSpans(text.slice(start, at))[0];
    return url ? start + url[0] : at;
  }
  const end = runEnd(text, at);
  const url = urlSpans(text.slice(start, end))[0];
  return url && start + url[0] < at ? end : at;
}

// Where a cut near `at` must be made so that it splits no secret and no URL. Moving past one may
// land in another; after a few rounds without rest, nothing of the text is kept.
function safeCut(text, at, forms, keep) {
  let cut = at;
  for (let round = 0; round < 4; round += 1) {
    const next = pastUrl(text, pastSecrets(text, cut, forms, keep), keep);
    if (next === cut) return cut;
    cut = next;
  }
  return keep === 'head' ? 0 : text.length;
}

// `text` cut to at most `max` characters, the mark included: its start is kept (`keep` "head") or
// its end ("tail"). `secrets` are those that may stand in the text (they are hidden later; the cut
// keeps none of them in part). `omitted` counts characters already dropped before `text` (a tail
// kept in a buffer of its own). A text within the bound is returned as it is.
export function cutText(text, max, { secrets = NO_SECRETS, keep = 'head', omitted = 0 } = {}) {
  if (typeof text !== 'string' || (text.length <= max && omitted === 0)) return text;
  const room = Math.max(0, max - cutMark(text.length + omitted).length);
  const forms = secretForms(secrets);
  if (keep === 'tail') {
    let at = Math.max(0, text.length - room);
    if (at > 0 && at < text.length && isHighSurrogate(text.charCodeAt(at - 1))) at += 1;
    const cut = safeCut(text, at, forms, 'tail');
    return `${cutMark(cut + omitted)}${text.slice(cut)}`;
  }
  let at = Math.min(room, text.length);
  if (at > 0 && at < text.length && isHighSurrogate(text.charCodeAt(at - 1))) at -= 1;
  const cut = safeCut(text, at, forms, 'head');
  return `${text.slice(0, cut)}${cutMark(text.length - cut)}`;
}
