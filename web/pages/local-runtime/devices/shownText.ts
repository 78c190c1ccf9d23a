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

const HIDDEN = /[\p{Cc}\p{Cf}\p{Cs}\p{Zl}\p{Zp}\p{Zs}\p{Default_Ignorable_Code_Point}]/u;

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

/** Whether `ch` (one code point) is written as an escape; a plain space and a line break are not. */
export function isHidden(ch: string, keepLineBreaks = true): boolean {
  if (ch === " " || (ch === "\n" && keepLineBreaks)) return false;
  return HIDDEN.test(ch);
}

function escapeOf(ch: string): string {
  const named = NAMED[ch];
  if (named) return named;
  const code = ch.codePointAt(0) ?? 0;
  if (code < 0x80) return `\\x${hex(code, 2)}`;
  return code > 0xffff ? `\\U${hex(code, 8)}` : `\\u${hex(code, 4)}`;
}

/** A text shown as it is, each hidden character (line breaks included) written as its escape. */
export function shownText(text: string): string {
  let out = "";
  for (const ch of text) out += isHidden(ch, false) ? escapeOf(ch) : ch;
  return out;
}

/**
 * One word (a name, a path, an argument) as a shell would read it back: as it is when plain,
 * 'quoted' when it holds blanks, quotes or other shell characters, and $'…' with escapes when it
 * holds hidden characters. A line break stays a line break inside the quotes.
 */
export function shownWord(word: string): string {
  if (word !== "" && PLAIN_WORD.test(word)) return word;
  const chars = [...word];
  if (!chars.some((ch) => isHidden(ch))) return `'${word.replace(/'/g, `'\\''`)}'`;
  const body = chars
    .map((ch) => (ch === "\\" ? "\\\\" : ch === "'" ? "\\'" : isHidden(ch) ? escapeOf(ch) : ch))
    .join("");
  return `$'${body}'`;
}

/**
 * A JSON value indented by two blanks, hidden characters in its strings written as JSON escapes
 * (\uXXXX, a pair of them past U+FFFF), so it still reads back as the same value.
 */
export function shownJson(value: unknown): string {
  const text = JSON.stringify(value, null, 2) ?? "";
  let out = "";
  for (const ch of text) {
    if (!isHidden(ch)) {
      out += ch;
      continue;
    }
    for (let i = 0; i < ch.length; i += 1) out += `\\u${hex(ch.charCodeAt(i), 4).toLowerCase()}`;
  }
  return out;
}

// What separates the pieces of a shown command, path or JSON text: blanks, "/" and line breaks.
const SEPARATORS = /([ /\n]+)/;

/**
 * The pieces of a shown text in reading order: runs between separators (blanks, "/", line breaks)
 * and the separators themselves. A card draws each run isolated from its neighbours, so letters
 * written right to left stay inside their own word or folder name: without that, two such words
 * beside each other ("cp א ב") would be drawn in swapped order, and a path's folders reordered
 * around their "/".
 */
export function readingPieces(text: string): Array<{ text: string; separator: boolean }> {
  // Split at a captured pattern, the separators stand at the odd places.
  return text.split(SEPARATORS).flatMap((piece, i) => (piece === "" ? [] : [{ text: piece, separator: i % 2 === 1 }]));
}
