// The root element's marker that the interface has started (React's first commit is on screen).
// The launch benchmark and the in-window tests wait for it.

export function markInterfaceStarted(doc: Document): void {
  doc.documentElement.dataset.norvantaStarted = "1";
}

export function clearInterfaceStarted(doc: Document): void {
  delete doc.documentElement.dataset.norvantaStarted;
}
