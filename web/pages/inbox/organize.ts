// Organise all pending items and undo it, with the service calls handed in so the rules are testable.
import type { InboxItem } from "@/model/types";
import { triageInboxContent, type InboxCategory } from "./triage";

export const PENDING_PAGE = 200;
/** A safety stop for the paging loop: a service that keeps answering full pages cannot spin forever. */
export const MAX_PENDING_PAGES = 50;

export interface OrganizeUndoState {
  affectedItemIds: string[];
  previousCategoryById: Record<string, InboxCategory>;
}

export interface OrganizeApi {
  listPending: (offset: number) => Promise<InboxItem[]>;
  setCategory: (id: string, category: InboxCategory) => Promise<unknown>;
}

export async function collectPending(listPending: OrganizeApi["listPending"]): Promise<InboxItem[]> {
  const all: InboxItem[] = [];
  for (let page = 0; page < MAX_PENDING_PAGES; page++) {
    const items = await listPending(all.length);
    all.push(...items);
    if (items.length < PENDING_PAGE) break;
  }
  return all;
}

/** Sorts each item in turn; a failed update keeps that item out of the undo set. */
export async function organizeItems(items: InboxItem[], api: OrganizeApi): Promise<OrganizeUndoState> {
  const state: OrganizeUndoState = { affectedItemIds: [], previousCategoryById: {} };
  for (const item of items) {
    const next = triageInboxContent(item.content ?? "");
    if (next === item.category) continue;
    state.previousCategoryById[item.id] = item.category;
    try {
      await api.setCategory(item.id, next);
      state.affectedItemIds.push(item.id);
    } catch (err) {
      console.error("Failed to triage inbox item:", err);
    }
  }
  return state;
}

export async function undoOrganize(state: OrganizeUndoState, setCategory: OrganizeApi["setCategory"]): Promise<void> {
  for (const id of state.affectedItemIds) {
    const previous = state.previousCategoryById[id];
    if (!previous) continue;
    try {
      await setCategory(id, previous);
    } catch (err) {
      console.error("Failed to undo triage for item:", err);
    }
  }
}
