// Whether the page's React root holds no update it has not shown yet. A move inside the app is a
// transition: until the new page's code has come, the router keeps the old page on screen (with its
// controls), and the move stays pending. The browser tests and the in-window tests wait for this
// after a move inside the app. An expression evaluated inside the page, never imported.
(() => {
  const container = document.getElementById("root");
  const key = container && Object.keys(container).find((name) => name.startsWith("__reactContainer$"));
  return !key || container[key].stateNode.pendingLanes === 0;
})();
