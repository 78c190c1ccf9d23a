// The sync state of the text view and the labels the workspace and the status bar show for it.

export type SaveState = "idle" | "dirty" | "saving" | "saved" | "conflicted" | "retryable_error";
export type SyncState = "synced" | "syncing" | "dirty" | "error";

export interface SyncInputs {
  loadFailed: boolean;
  loading: boolean;
  refreshing: boolean;
  saveState: SaveState;
  hasConflict: boolean;
  draftDiffers: boolean;
}

export function syncState(s: SyncInputs): SyncState {
  if (s.loadFailed || s.saveState === "retryable_error" || s.saveState === "conflicted" || s.hasConflict)
    return "error";
  if (s.loading || s.refreshing || s.saveState === "saving") return "syncing";
  if (s.draftDiffers || s.saveState === "dirty") return "dirty";
  return "synced";
}

/** Message key (under TodayPage.textMode) of the workspace's label. */
export function workspaceLabelKey(s: SyncInputs): string {
  if (s.loadFailed) return "syncError";
  if (s.saveState === "retryable_error") return "saveError";
  if (s.saveState === "conflicted") return "conflict";
  if (s.hasConflict) return "remoteUpdate";
  if (s.saveState === "saving") return "saving";
  if (s.saveState === "saved") return "saved";
  const state = syncState(s);
  if (state === "syncing") return "syncing";
  if (state === "dirty") return "localDraft";
  return "synced";
}

/** Message key (under TodayPage.textMode) of the editor status bar's sync label. */
export function statusBarLabelKey(s: SyncInputs): string {
  switch (syncState(s)) {
    case "synced":
      return s.saveState === "saved" ? "saved" : "synced";
    case "syncing":
      return s.saveState === "saving" ? "saving" : "syncing";
    case "error":
      if (s.saveState === "conflicted") return "conflict";
      if (s.hasConflict) return "remoteUpdate";
      if (s.saveState === "retryable_error") return "saveError";
      return "syncError";
    default:
      return "localDraft";
  }
}
