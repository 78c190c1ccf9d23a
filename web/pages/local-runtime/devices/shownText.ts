// How a card shows a name, a path, a word of a command or a text so that what a reader sees is
// exactly what will run. Characters that show nothing, look like a plain blank without being one,
// or reorder the characters around them on screen are written as escapes:
// - control characters, and format characters such as the bidirectional controls (U+202A–U+202E,
//   U+2066–U+2069, U+200E, U+200F) and the zero-width ones (U+200B–U+200D, U+2060, U+FEFF);
// - line and paragraph separators, and every blank other than the plain space;
// - characters that are ignorable by default (variation selectors, fillers, tags), lone surrogates.
// A word (a name, a path, an argument) is quoted as a POSIX shell would read it back whenever it is
// not plain, so blanks at either end stay visible; one with an escape is written $'…' (the escapes
// of bash's $'…' quoting), so it also reads back as the same characters.

const HIDDEN_CLASS = String.raw`[\p{Cc}\p{Cf}\p{Cs}\p{Zl}\p{Zp}\p{Zs}\p{Default_Ignorable_Code_Point}]`;
// Hidden characters other than the plain space; and other than the plain space and a line break.
// Each text is read in one pass of these (long texts are shown too).
const HIDDEN = new RegExp(`(?! )${HIDDEN_CLASS}`, "gu");
const HIDDEN_BUT_LINE_BREAKS = new RegExp(`(?![ \n])${HIDDEN_CLASS}`, "gu");
const HIDDEN_OR_QUOTING = new RegExp(String.raw`[\\']|(?![ \n])${HIDDEN_CLASS}`, "gu");
const HAS_HIDDEN = new RegExp(`(?![ \n])${HIDDEN_CLASS}`, "u");

// Characters a POSIX shell reader would take for something other than a plain word.
const PLAIN_WORD = /^[A-Za-z0-9_@%+=:,./-]+$/;

const NAMED: Record<string, string> = {
  "\x07": "\\a",
  "\b": "\\b",
  "\t": "\\t",
  "\v": "\\v",
  "\f": "\\f",
  "\r": "\\r",
  "\x1b": "\\e",
  "\n": "\\n",
};

const hex = (n: number, width: number) => n.toString(16).toUpperCase().padStart(width, "0");

function escapeOf(ch: string): string {
  const named = NAMED[ch];
  if (named) return named;
  const code = ch.codePointAt(0) ?? 0;
  if (code < 0x80) return `\\x${hex(code, 2)}`;
  return code > 0xffff ? `\\U${hex(code, 8)}` : `\\u${hex(code, 4)}`;
}

/** A text shown as it is, each hidden character (line breaks included) written as its escape. */
export function shownText(text: string): string {
  return text.replace(HIDDEN, escapeOf);
}

/**
 * One word (a name, a path, an argument) as a shell would read it back: as it is when plain,
 * 'quoted' when it holds blanks, quotes or other shell characters, and $'…' with escapes when it
 * holds hidden characters. A line break stays a line break inside the quotes.
 */
export function shownWord(word: string): string {
  if (word !== "" && PLAIN_WORD.test(word)) return word;
  if (!HAS_HIDDEN.test(word)) return `'${word.replace(/'/g, `'\\''`)}'`;
  const body = word.replace(HIDDEN_OR_QUOTING, (ch) => (ch === "\\" ? "\\\\" : ch === "'" ? "\\'" : escapeOf(ch)));
  return `$'${body}'`;
}

/**
 * A JSON value indented by two blanks, hidden characters in its strings written as JSON escapes
 * (\uXXXX, a pair of them past U+FFFF), so it still reads back as the same value.
 */
export function shownJson(value: unknown): string {
  const text = JSON.stringify(value, null, 2) ?? "";
  return text.replace(HIDDEN_BUT_LINE_BREAKS, (ch) => {
    let out = "";
    for (let i = 0; i < ch.length; i += 1) out += `\\u${hex(ch.charCodeAt(i), 4).toLowerCase()}`;
    return out;
  });
}
