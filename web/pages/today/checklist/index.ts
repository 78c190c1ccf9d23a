// The Today checklist text format: parse, render, normalise headers, build the tree, validate, diff.
export * from "./types";
export { parseChecklist, isValidLayout, normalizeLineEnds } from "./parse";
export { normalizeHeaders, baseAlternatives, draftAlternatives } from "./headers";
export { renderSnapshot, formatClockTime, titleForLine, isTaskCompleted } from "./render";
export { buildTree, walkNodes } from "./tree";
export { validateChecklist, isValidClockTime, DIAGNOSTIC_MESSAGE_KEYS, type DescribeDiagnostic } from "./validate";
export { diffChecklist, documentLabels, normalizeTitle, type ChecklistDiffResult } from "./diff";
