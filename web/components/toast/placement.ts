// Where the toast area sits: against the top or the bottom edge of the window, moved along that edge
// past every control it must leave free (elements marked `data-toast-clear`: the bottom bar, the
// assistant button, the quick timer, a list's "Load more"). The preferred edge is tried first, then
// the other; when neither has room the area stays at the preferred edge.

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export type Edge = "top" | "bottom";

export interface AreaPlacement {
  edge: Edge;
  /** Distance from that edge of the window, in px. */
  offset: number;
}

export interface PlacementInput {
  viewportHeight: number;
  /** The area's horizontal extent and its height. */
  area: { left: number; right: number; height: number };
  obstacles: Box[];
  prefer: Edge;
}

export function boxesOverlap(a: Box, b: Box): boolean {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

function fitAlong(edge: Edge, { viewportHeight: vh, area, obstacles }: PlacementInput): number | null {
  let offset = 0;
  // Each pass clears at least one more obstacle, so one pass per obstacle (and a last check) is enough.
  for (let pass = 0; pass <= obstacles.length; pass++) {
    const top = edge === "top" ? offset : vh - offset - area.height;
    const box = { left: area.left, right: area.right, top, bottom: top + area.height };
    if (box.top < 0 || box.bottom > vh) return null;
    const hit = obstacles.filter((o) => boxesOverlap(box, o));
    if (hit.length === 0) return offset;
    offset = edge === "top" ? Math.max(...hit.map((o) => o.bottom)) : Math.max(...hit.map((o) => vh - o.top));
  }
  return null;
}

export function placeToastArea(input: PlacementInput): AreaPlacement {
  const other: Edge = input.prefer === "top" ? "bottom" : "top";
  for (const edge of [input.prefer, other]) {
    const offset = fitAlong(edge, input);
    if (offset !== null) return { edge, offset };
  }
  return { edge: input.prefer, offset: 0 };
}
