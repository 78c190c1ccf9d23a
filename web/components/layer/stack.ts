// The open overlays, oldest first. Every dialog, popover and menu registers the element that holds
// its content while it is open; the last one is the top layer (what the toast area keeps clear of).

interface Layer {
  el: HTMLElement;
  /** Everything beneath is out of reach while it is open. */
  modal: boolean;
  /** Closes it as Escape does (nothing while it must stay). */
  close: () => void;
}

const layers: Layer[] = [];
const listeners = new Set<() => void>();

/** Marks an overlay's content element; interactive elements inside the top one are kept free. */
export const LAYER_ATTRIBUTE = "data-layer";
/** Marks the controls that close or act on an overlay: they are the last a toast may cover. */
export const LAYER_ACTION_ATTRIBUTE = "data-layer-action";

export function registerLayer(el: HTMLElement, modal: boolean, close: () => void): () => void {
  const layer = { el, modal, close };
  layers.push(layer);
  for (const fn of [...listeners]) fn();
  return () => {
    const i = layers.indexOf(layer);
    if (i !== -1) layers.splice(i, 1);
    for (const fn of [...listeners]) fn();
  };
}

/** The overlay opened last that is still on the page, or null when none is open. */
export function topLayer(): Layer | null {
  for (let i = layers.length - 1; i >= 0; i--) if (layers[i].el.isConnected) return layers[i];
  return null;
}

export function onLayersChange(fn: () => void): () => void {
  listeners.add(fn);
  return () => {
    listeners.delete(fn);
  };
}
