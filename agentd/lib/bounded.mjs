// What a list answer carries of a record (a pending approval, a run of the history): every text cut
// to SHOWN_CHARS by the one cut rule (text-bound.mjs, the mark counting exactly what is left out),
// every list and object of more than SHOWN_MEMBERS members kept to its first ones and a mark
// counting the rest (SHOWN_MEMBERS in all), and values nested deeper than SHOWN_DEPTH given as a
// mark. A bounded value is its own bound, so bounding twice changes nothing. So an entry of a list costs a few
// kilobytes, however large the request it stands for; the whole record is read by its id.
import { isPlainObject } from './home.mjs';
import { cutMark, cutText } from './text-bound.mjs';
import { toJson } from './well-formed.mjs';

export const SHOWN_CHARS = 2000;
export const SHOWN_MEMBERS = 200;
export const SHOWN_DEPTH = 16;

// Where the mark of an object's left-out members stands.
export const MORE_MEMBERS_KEY = '…';

/** A text as a list shows it: its start ("head") or its end ("tail", for output), cut by the one rule. */
export function boundedText(text, keep = 'head') {
  return typeof text === 'string' ? cutText(text, SHOWN_CHARS, { keep }) : text;
}

// How many characters the left-out members stand for: texts as themselves, other values as JSON
// text, one blank between members (the way a program line joins its words).
function charactersOf(values) {
  let n = 0;
  for (const v of values) n += 1 + (typeof v === 'string' ? v.length : (toJson(v)?.length ?? 0));
  return n;
}

/**
 * `value` bounded for a list: `cut` tells whether anything was left out (then the whole value is
 * worth keeping apart, to be read by the record's id).
 */
export function boundedValue(value) {
  let cut = false;
  const walk = (v, depth) => {
    if (typeof v === 'string') {
      const shown = boundedText(v);
      if (shown !== v) cut = true;
      return shown;
    }
    if (v === null || typeof v !== 'object') return v;
    if (depth >= SHOWN_DEPTH) {
      cut = true;
      return cutMark(toJson(v)?.length ?? 0);
    }
    if (Array.isArray(v)) {
      if (v.length <= SHOWN_MEMBERS) return v.map((m) => walk(m, depth + 1));
      cut = true;
      const kept = v.slice(0, SHOWN_MEMBERS - 1).map((m) => walk(m, depth + 1));
      kept.push(cutMark(charactersOf(v.slice(SHOWN_MEMBERS - 1))));
      return kept;
    }
    if (!isPlainObject(v)) return v;
    const out = {};
    const keys = Object.keys(v);
    const shown = keys.length <= SHOWN_MEMBERS ? keys.length : SHOWN_MEMBERS - 1;
    for (const k of keys.slice(0, shown)) {
      const key = boundedText(k);
      if (key !== k) cut = true;
      out[key] = walk(v[k], depth + 1);
    }
    if (shown < keys.length) {
      cut = true;
      out[MORE_MEMBERS_KEY] = cutMark(charactersOf(keys.slice(shown).map((k) => ({ [k]: v[k] }))));
    }
    return out;
  };
  return { value: walk(value, 0), cut };
}
