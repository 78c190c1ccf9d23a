// The overlays of the interface, each under its id (overlays.json): the routes where it opens (with
// `:parameters` the tests fill in), the overlay it opens from inside (`within`, where that one opens
// at the window's width; elsewhere its trigger is on the page), a control to press
// before its trigger shows (`first`), the window widths it opens at (`minWidth`, `maxWidth`), or
// what opens it when no control on a page does (`opensOn`). Every layer component needs one of these ids, so an
// overlay that is not in the registry does not compile; its opening control carries
// `data-layer-trigger` with the id, and its content `data-layer-id`. The browser and in-window tests
// walk the registry: they open each overlay from its trigger on each of its routes.
import overlays from "./overlays.json";

export type LayerId = keyof typeof overlays;

/** The attribute on the control that opens an overlay; its value is the overlay's id. */
export const LAYER_TRIGGER_ATTRIBUTE = "data-layer-trigger";
/** The attribute on an open overlay's content; its value is the overlay's id. */
export const LAYER_ID_ATTRIBUTE = "data-layer-id";

/** Props for the control that opens the overlay `id` (a dialog's opener; menus and pop-overs set it themselves). */
export function layerTrigger(id: LayerId): { "data-layer-trigger": LayerId } {
  return { [LAYER_TRIGGER_ATTRIBUTE]: id } as { "data-layer-trigger": LayerId };
}
