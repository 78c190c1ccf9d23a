// Two rules of the whole document that make a key press one intent, whatever control has the focus:
// - A key held down presses nothing more: the repeats of Enter and Space never press a control or
//   submit a form (in a text area or an editor, where Enter and Space type, they still repeat). The
//   window's native side marks the repeats the window system left unmarked.
// - After a write, the focus never lands on a destructive control (a button marked `data-destructive`:
//   Delete, Log out, Reset) unless the person moves it there (a key that moves, a pointer): when the control
//   that had the focus goes (a Save that is done hides itself), the focus would move on to whatever
//   follows, and the next Enter would press it.

const DESTRUCTIVE = "button[data-destructive]";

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

/** Installs both rules on `doc`; returns their removal. */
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
  // A move the person makes: Tab, or a pointer pressed. Its focus change follows within the same turn.
  let personMoves = false;
  let clear: ReturnType<typeof setTimeout> | undefined;
  const markMove = () => {
    personMoves = true;
    if (clear) clearTimeout(clear);
    clear = setTimeout(() => (personMoves = false), 0);
  };
  // Every key but the two that press (Tab, the arrows of a group, a menu's letters) moves as the person asks.
  const onKeyMove = (event: KeyboardEvent) => {
    if (event.key !== "Enter" && event.key !== " ") markMove();
  };
  const onFocus = (event: FocusEvent) => {
    const target = event.target;
    if (personMoves || !(target instanceof HTMLElement) || !target.matches(DESTRUCTIVE)) return;
    const from = event.relatedTarget;
    if (
      from instanceof HTMLElement &&
      from.isConnected &&
      from !== target.ownerDocument.body &&
      !from.matches(DESTRUCTIVE)
    ) {
      from.focus();
      if (target.ownerDocument.activeElement === from) return;
    }
    // Nowhere safe to go back to: the focus rests on the control's region (a dialog keeps it).
    const region = target.closest<HTMLElement>("[role=dialog], [role=alertdialog], aside, section, main, form");
    if (region) {
      if (!region.hasAttribute("tabindex")) region.setAttribute("tabindex", "-1");
      region.focus({ preventScroll: true });
    } else {
      target.blur();
    }
  };
  doc.addEventListener("keydown", onKey, true);
  doc.addEventListener("keyup", onKeyUp, true);
  doc.addEventListener("keydown", onKeyMove, true);
  doc.addEventListener("pointerdown", markMove, true);
  doc.addEventListener("focusin", onFocus, true);
  return () => {
    doc.removeEventListener("keydown", onKey, true);
    doc.removeEventListener("keyup", onKeyUp, true);
    doc.removeEventListener("keydown", onKeyMove, true);
    doc.removeEventListener("pointerdown", markMove, true);
    doc.removeEventListener("focusin", onFocus, true);
  };
}
