// Where the toast area sits: the place along the window's height where its toasts cover none of the
// controls it must leave free (the interactive elements of the top layer, or the fixed and sticky
// controls of the page when no overlay is open), the one nearest the preferred edge. When no place
// is free (a short window), the least harmful one: no control that closes or acts on the top layer
// is covered if that can be had, then as few controls as possible, then nearest the preferred edge.

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export interface Obstacle extends Box {
  /** A control that closes or acts on the top layer: the last a toast may cover. */
  action?: boolean;
}

export type Edge = "top" | "bottom";

export interface AreaPlacement {
  edge: Edge;
  /** Distance of the toasts from that edge of the window, in px. */
  offset: number;
  /** How many controls the toasts cover there (0: a free place). */
  covered: number;
}

export interface PlacementInput {
  viewportHeight: number;
  /** The toasts' horizontal extent and their height. */
  area: { left: number; right: number; height: number };
  obstacles: Obstacle[];
  prefer: Edge;
}

export function boxesOverlap(a: Box, b: Box): boolean {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

interface Harm {
  actions: number;
  covered: number;
  distance: number;
}

function worse(a: Harm, b: Harm): boolean {
  if (a.actions !== b.actions) return a.actions > b.actions;
  if (a.covered !== b.covered) return a.covered > b.covered;
  return a.distance > b.distance;
}

export function placeToastArea({ viewportHeight: vh, area, obstacles, prefer }: PlacementInput): AreaPlacement {
  const height = Math.min(area.height, vh);
  const lowest = vh - height;
  const inColumn = obstacles.filter((o) => o.left < area.right && area.left < o.right && o.bottom > 0 && o.top < vh);
  // The free places, if any, begin at an edge or right past an obstacle.
  const tops = new Set<number>([0, lowest]);
  for (const o of inColumn) {
    tops.add(Math.min(lowest, Math.max(0, o.bottom)));
    tops.add(Math.min(lowest, Math.max(0, o.top - height)));
  }
  let best: { top: number; harm: Harm } | null = null;
  for (const top of tops) {
    const covered = inColumn.filter((o) => top < o.bottom && o.top < top + height);
    const harm = {
      actions: covered.filter((o) => o.action).length,
      covered: covered.length,
      distance: prefer === "top" ? top : lowest - top,
    };
    if (!best || worse(best.harm, harm)) best = { top, harm };
  }
  const top = best ? best.top : prefer === "top" ? 0 : lowest;
  // Told from the preferred edge, unless the place is at the other one.
  const atOtherEdge = lowest > 0 && top === (prefer === "top" ? lowest : 0);
  const edge: Edge = atOtherEdge ? (prefer === "top" ? "bottom" : "top") : prefer;
  const covered = best ? best.harm.covered : 0;
  return { edge, offset: edge === "top" ? top : lowest - top, covered };
}
