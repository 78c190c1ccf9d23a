// Parts of every page that the first frame does not show (the toast region, the achievement
// overlay) are loaded after the interface's first commit, in chunks of their own, so the entry
// script stays lean and the first page starts without evaluating them. Nothing they hold is lost
// while they load: toasts and achievements wait in their stores, and the region shows what waits.
import { lazy, Suspense, useEffect, useState, type ComponentType } from "react";

/**
 * A component that renders nothing on the server and in the first commit, then loads `load`'s
 * component and renders it with the same props. The module is asked for once, on first mount.
 */
export function afterFirstCommit<P extends object>(load: () => Promise<ComponentType<P>>): ComponentType<P> {
  const Loaded = lazy(() => load().then((component) => ({ default: component })));
  return function AfterFirstCommit(props: P) {
    const [started, setStarted] = useState(false);
    useEffect(() => setStarted(true), []);
    if (!started) return null;
    return (
      <Suspense fallback={null}>
        <Loaded {...props} />
      </Suspense>
    );
  };
}
