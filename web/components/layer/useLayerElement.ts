// A ref for an overlay's content element that registers it as a layer while it is on the page.
import { useCallback, useRef } from "react";
import { registerLayer } from "./stack";

export function useLayerElement<T extends HTMLElement>(modal: boolean, close: () => void): (el: T | null) => void {
  const release = useRef<(() => void) | null>(null);
  const closeNow = useRef(close);
  closeNow.current = close;
  return useCallback(
    (el: T | null) => {
      release.current?.();
      release.current = el ? registerLayer(el, modal, () => closeNow.current()) : null;
    },
    [modal],
  );
}
