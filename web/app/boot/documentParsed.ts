// The page's module script is loaded asynchronously from the head, so it may run before the
// body (and the root element) has been parsed. Start-up waits for the parsed document.

export function whenDocumentParsed(doc: Document, run: () => void): void {
  if (doc.readyState === "loading") {
    doc.addEventListener("DOMContentLoaded", () => run(), { once: true });
  } else {
    run();
  }
}
