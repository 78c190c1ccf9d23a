// The overlays of the interface, each under its id (overlays.json): the routes where it opens (with
// `:parameters` the tests fill in; an overlay whose trigger changes what the person has, as
// completing a step does, takes a task of its own, `:spareTask`), the overlay it opens from inside
// (`within`, where that one opens at the window's width; elsewhere its trigger is on the page), a
// control to press before its trigger shows (`first`), the window widths it opens at (`minWidth`,
// `maxWidth`), and for an overlay that an event brings rather than a control alone, that event
// (`opensOn`): a notification the service sends (`notify`, which shows a toast whose action is the
// trigger), a file dropped on a control (`drop`, after which the trigger shows), or what the tab
// kept in its session storage (`sessionStorage`, which opens the overlay as the route loads). Every
// layer component needs one of these ids, so an overlay that is not in the registry does not
// compile; its opening control carries `data-layer-trigger` with the id, and its content
// `data-layer-id`. The browser and in-window tests walk the registry: they bring about each
// overlay's event and open it from its trigger on each of its routes.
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
