// The fence at the document, in the browser tests and in the program's window: every element that
// is an overlay by its role or its form (a dialog, alert dialog, menu, list box or tooltip; an
// aria-modal box; <dialog>; the popover attribute; a native <select>, whose list the browser draws
// over the page; an element placed straight into <body> by a portal) carries the layer's mark
// (data-layer, or data-layer-part on the layer's own parts). One "what: element" line for each
// that does not, none when all do: the document as it is now, and what a watcher of the document
// saw come and go since the last call (the first call starts it). A function of nothing, evaluated
// inside the page: the file is read as one expression, never imported.
// eslint-disable-next-line @typescript-eslint/no-unused-expressions
() => {
  const OVERLAY = [
    "[role~=dialog]",
    "[role~=alertdialog]",
    "[role~=menu]",
    "[role~=listbox]",
    "[role~=tooltip]",
    "[aria-modal]",
    "dialog",
    "[popover]",
    "select",
  ].join(",");
  const marked = (el) => el.hasAttribute("data-layer") || el.hasAttribute("data-layer-part");
  const describe = (el) => {
    const id = el.id ? "#" + el.id : "";
    const testId = el.getAttribute("data-testid");
    const role = el.getAttribute("role");
    return (
      el.tagName.toLowerCase() +
      id +
      (role ? "[role=" + role + "]" : "") +
      (testId ? "[data-testid=" + testId + "]" : "") +
      " " +
      JSON.stringify((el.textContent || "").trim().slice(0, 40))
    );
  };
  // What may stand straight in <body>: the app's root, scripts and styles, the focus guards a modal
  // layer puts at the document's ends, and a live region that reads a toast out (not drawn).
  const bodyChildAllowed = (el) =>
    el.id === "root" ||
    /^(SCRIPT|STYLE|LINK|TEMPLATE|NOSCRIPT|META)$/.test(el.tagName) ||
    el.hasAttribute("data-radix-focus-guard") ||
    (el.hasAttribute("aria-live") && el.getClientRects().length > 0 && el.getBoundingClientRect().width <= 1);
  // A portal's root: marked itself, or the positioning box around a marked overlay.
  const rootFenced = (el) => marked(el) || (el.children.length === 1 && marked(el.children[0])) || bodyChildAllowed(el);
  const problems = (nodes) => {
    const found = [];
    for (const el of nodes) {
      if (!(el instanceof Element)) continue;
      if (el.parentElement === document.body && !rootFenced(el)) found.push("portal root: " + describe(el));
      const inside = el.matches(OVERLAY) ? [el, ...el.querySelectorAll(OVERLAY)] : [...el.querySelectorAll(OVERLAY)];
      for (const o of inside) if (!marked(o)) found.push("unmarked overlay: " + describe(o));
    }
    return found;
  };
  const watch = (window.__layerFence ??= (() => {
    const state = { seen: [] };
    new MutationObserver((records) => {
      const nodes = [];
      for (const r of records) {
        if (r.type === "attributes") nodes.push(r.target);
        else nodes.push(...r.addedNodes);
      }
      state.seen.push(...problems(nodes));
    }).observe(document.documentElement, {
      subtree: true,
      childList: true,
      attributes: true,
      attributeFilter: ["role", "aria-modal", "popover"],
    });
    return state;
  })());
  const now = problems([...document.body.children]);
  const seen = watch.seen.splice(0);
  return [...new Set([...now, ...seen])];
};
