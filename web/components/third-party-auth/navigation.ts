// Page loads of an attempt: a start opens its target with a new history entry, a callback
// replaces the current one. Either way the interface starts afresh and reads the session again.
export const pageNavigation = {
  open(path: string): void {
    window.location.assign(path);
  },
  replace(path: string): void {
    window.location.replace(path);
  },
};
