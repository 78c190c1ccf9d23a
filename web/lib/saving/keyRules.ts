// A key held down presses nothing more, whatever control has the focus: the repeats of Enter and
// Space never press a control or submit a form (in a text area or an editor, where they type, they
// still repeat). The window's native side marks the repeats the window system left unmarked. (Where
// the focus goes after a write is the focus keeper's: never onto a destructive control.)

const TEXT_INPUT_TYPES = new Set(["text", "search", "email", "url", "tel", "password", "number", ""]);

/** Whether `key` typed into `target` is text: Enter in a text area or editor, Space in any text field. */
export function keyTypesText(target: EventTarget | null, key: string): boolean {
  if (typeof Element === "undefined" || !(target instanceof Element)) return false;
  if (target instanceof HTMLTextAreaElement || target.closest('[contenteditable]:not([contenteditable="false"])'))
    return true;
  if (key === " " && target instanceof HTMLInputElement) return TEXT_INPUT_TYPES.has(target.type);
  return false;
}

/** Whether a key event is a held key's repeat that must press nothing. */
export function isHeldPress(event: KeyboardEvent): boolean {
  return event.repeat && (event.key === "Enter" || event.key === " ") && !keyTypesText(event.target, event.key);
}

/** Installs the rule on `doc`; returns its removal. */
export function installKeyRules(doc: Document): () => void {
  // Space presses a control as it is let go; held, the window system may let it go and press it
  // again at every repeat: only the first release after a new press acts.
  let spaceActed = false;
  const refuse = (event: KeyboardEvent) => {
    event.preventDefault();
    event.stopImmediatePropagation();
  };
  const onKey = (event: KeyboardEvent) => {
    if (event.key === " " && !event.repeat) spaceActed = false;
    if (isHeldPress(event)) refuse(event);
  };
  const onKeyUp = (event: KeyboardEvent) => {
    if (event.key !== " " || keyTypesText(event.target, event.key)) return;
    if (spaceActed) refuse(event);
    spaceActed = true;
  };
  doc.addEventListener("keydown", onKey, true);
  doc.addEventListener("keyup", onKeyUp, true);
  return () => {
    doc.removeEventListener("keydown", onKey, true);
    doc.removeEventListener("keyup", onKeyUp, true);
  };
}
