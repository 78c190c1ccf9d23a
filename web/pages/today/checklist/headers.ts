// Header normalisation: a text written with another language's section labels gets the current
// labels, so that a change of language does not break a draft.
import { isValidLayout, normalizeLineEnds } from "./parse";
import { ENGLISH_LABELS, type HeaderLabels } from "./types";

function sameLabels(a: HeaderLabels, b: HeaderLabels): boolean {
  return a.today === b.today && a.tomorrow === b.tomorrow;
}

export function normalizeHeaders(text: string, current: HeaderLabels, alternatives: HeaderLabels[]): string {
  if (isValidLayout(text, current)) return text;
  const pair = alternatives.find((alt) => !sameLabels(alt, current) && isValidLayout(text, alt));
  if (!pair) return text;
  return normalizeLineEnds(text)
    .split("\n")
    .map((line) => {
      const trimmed = line.trim();
      if (trimmed === pair.today) return current.today;
      if (trimmed === pair.tomorrow) return current.tomorrow;
      return line;
    })
    .join("\n");
}

/** Alternatives when saving: the labels the base document carries, then English. */
export function baseAlternatives(baseLabels: HeaderLabels | null, current: HeaderLabels): HeaderLabels[] {
  return [baseLabels ?? current, ENGLISH_LABELS];
}

/** Alternatives when restoring a draft: its stored labels (when both are set), then English. */
export function draftAlternatives(stored: HeaderLabels | null): HeaderLabels[] {
  return stored ? [stored, ENGLISH_LABELS] : [ENGLISH_LABELS];
}
