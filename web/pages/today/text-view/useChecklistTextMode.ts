// The working copy of the Today checklist: loading, the base it was rendered from, the draft in
// the journal, the 700 ms autosave (one save at a time) and conflict protection.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import {
  parseChecklist,
  renderSnapshot,
  validateChecklist,
  type ChecklistDiagnostic,
  type ChecklistDocument,
  type ChecklistMutationRequest,
  type ChecklistSnapshot,
  type DescribeDiagnostic,
  type HeaderLabels,
} from "../checklist";
import { runtimeTimeZone, type ChecklistApi, type ChecklistMutationReply } from "./checklistApi";
import { prepareSave, restoreDraft } from "./draftRules";
import { readStoredDraft, removeStoredDraft, writeStoredDraft } from "./draftStorage";
import { reuseSnapshot } from "./snapshotReuse";
import type { SaveState } from "./syncStatus";
import { useSaveOnQuit } from "@/lib/saving/useSaveOnQuit";
import { journalReady } from "@/lib/saving/journal";
import { journalKeys } from "@/lib/saving/journalRules";
import { startReplayed } from "@/lib/saving/startReplays";

export const AUTOSAVE_DELAY_MS = 700;
export const SAVED_DISPLAY_MS = 1200;
/** Typed text is checked for errors once the keys pause this long (any other text at once). */
export const VALIDATE_DELAY_MS = 300;

export { runtimeTimeZone, type ChecklistApi, type ChecklistMutationReply };

export interface ConflictRecord {
  reason: "conflict" | "remote_update";
  snapshot: ChecklistSnapshot;
  conflict: { message?: string } | null;
}

interface Model {
  snapshot: ChecklistSnapshot | null;
  loading: boolean;
  refreshing: boolean;
  loadFailed: boolean;
  baseDoc: ChecklistDocument | null;
  baseSnapshotAt: string | null;
  text: string;
  saveState: SaveState;
  conflict: ConflictRecord | null;
  dialogOpen: boolean;
  restored: boolean;
}

const INITIAL: Model = {
  snapshot: null,
  loading: false,
  refreshing: false,
  loadFailed: false,
  baseDoc: null,
  baseSnapshotAt: null,
  text: "",
  saveState: "idle",
  conflict: null,
  dialogOpen: false,
  restored: false,
};

export interface ChecklistTextModeOptions {
  api: ChecklistApi;
  labels: HeaderLabels;
  describe: DescribeDiagnostic;
  refreshToken: number;
}

export function useChecklistTextMode({ api, labels, describe, refreshToken }: ChecklistTextModeOptions) {
  const [model, setModel] = useState<Model>(INITIAL);
  const m = useRef<Model>(INITIAL);
  const labelsRef = useRef(labels);
  const describeRef = useRef(describe);
  describeRef.current = describe;
  const apiRef = useRef(api);
  apiRef.current = api;

  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const savedTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const inFlight = useRef(false);
  // The save on its way, until its reply has been taken in.
  const sending = useRef<Promise<void> | null>(null);
  const saveQueued = useRef(false);
  const draftChecked = useRef(false);
  const loadGeneration = useRef(0);
  const alive = useRef(true);
  const saveNowRef = useRef<(source: "timer" | "now") => void>(() => undefined);
  // The text last set by a key in the editor.
  const typedText = useRef<string | null>(null);

  const cancelTimer = () => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
  };

  const draftDiffers = (s: Model) => s.baseDoc !== null && s.text !== s.baseDoc.text;

  // Every change of the model goes through here: it keeps the stored draft and the autosave
  // timer in step with the new state.
  const commit = useCallback((patch: Partial<Model>) => {
    const prev = m.current;
    const next = { ...prev, ...patch };
    m.current = next;
    if (alive.current) setModel(next);

    if (next.baseDoc && next.baseSnapshotAt) {
      if (draftDiffers(next))
        writeStoredDraft({ text: next.text, baseSnapshotAt: next.baseSnapshotAt, headerLabels: labelsRef.current });
      else removeStoredDraft();
    }

    const ready = next.snapshot !== null && next.baseDoc !== null && next.baseSnapshotAt !== null;
    if (!ready || next.conflict || !draftDiffers(next)) {
      cancelTimer();
    } else if (next.text !== prev.text || next.baseDoc !== prev.baseDoc || next.snapshot !== prev.snapshot) {
      cancelTimer();
      timer.current = setTimeout(() => {
        timer.current = null;
        saveNowRef.current("timer");
      }, AUTOSAVE_DELAY_MS);
    }

    if (next.saveState === "saved" && prev.saveState !== "saved") {
      if (savedTimer.current) clearTimeout(savedTimer.current);
      savedTimer.current = setTimeout(() => {
        savedTimer.current = null;
        if (m.current.saveState === "saved") commit({ saveState: "idle" });
      }, SAVED_DISPLAY_MS);
    }
  }, []);

  const remoteUpdate = (snapshot: ChecklistSnapshot): Partial<Model> => ({
    conflict: { reason: "remote_update", snapshot, conflict: null },
    dialogOpen: true,
    saveState: "conflicted",
  });

  /** Makes a snapshot the base; on the first one, offers the stored draft. */
  const takeSnapshot = useCallback(
    (snapshot: ChecklistSnapshot) => {
      const current = labelsRef.current;
      const baseDoc = renderSnapshot(snapshot, current);
      let draft = null;
      if (!draftChecked.current) {
        draftChecked.current = true;
        const stored = readStoredDraft();
        if (stored) draft = restoreDraft(stored, snapshot, baseDoc, current);
      }
      if (draft) {
        const patch: Partial<Model> = {
          snapshot,
          baseDoc,
          text: draft.text,
          baseSnapshotAt: draft.baseSnapshotAt,
          restored: true,
          saveState: "dirty",
          conflict: null,
          dialogOpen: false,
        };
        // A draft written against another version of the tasks must not be saved over them.
        if (draft.conflict) Object.assign(patch, remoteUpdate(snapshot));
        commit(patch);
        return;
      }
      commit({
        snapshot,
        baseDoc,
        text: baseDoc.text,
        baseSnapshotAt: snapshot.server_snapshot_at,
        saveState: m.current.saveState === "saved" ? "saved" : "idle",
        restored: false,
        conflict: null,
        dialogOpen: false,
      });
    },
    [commit],
  );

  const receiveSnapshot = useCallback(
    (snapshot: ChecklistSnapshot) => {
      const s = m.current;
      if (!s.baseDoc || !draftDiffers(s)) {
        takeSnapshot(snapshot);
        return;
      }
      if (snapshot.server_snapshot_at === s.baseSnapshotAt) {
        commit({ snapshot });
        return;
      }
      if (s.restored) {
        commit({ snapshot, ...remoteUpdate(snapshot) });
        return;
      }
      const rendered = renderSnapshot(snapshot, labelsRef.current);
      if (rendered.text === s.baseDoc.text) {
        commit({ snapshot, baseDoc: rendered, baseSnapshotAt: snapshot.server_snapshot_at, conflict: null });
        return;
      }
      if (s.conflict?.snapshot.server_snapshot_at === snapshot.server_snapshot_at) {
        commit({ snapshot });
        return;
      }
      commit({ snapshot, ...remoteUpdate(snapshot) });
    },
    [commit, takeSnapshot],
  );

  const load = useCallback(
    async (silent: boolean) => {
      const generation = ++loadGeneration.current;
      commit(silent ? { refreshing: true } : { loading: true });
      try {
        // A draft left from an earlier run is sent by the start's replay: the view reads the tasks
        // after it, so the two never send the same draft.
        const replay = startReplayed(journalKeys.checklist());
        if (replay) await replay;
        const [fresh] = await Promise.all([apiRef.current.getDaySections(runtimeTimeZone()), journalReady()]);
        if (!alive.current || generation !== loadGeneration.current) return;
        commit({ loadFailed: false });
        receiveSnapshot(silent ? reuseSnapshot(m.current.snapshot, fresh) : fresh);
      } catch (err) {
        if (!alive.current || generation !== loadGeneration.current) return;
        console.error("Failed to load the checklist:", err);
        commit({ loadFailed: true });
      } finally {
        if (alive.current && generation === loadGeneration.current) commit({ loading: false, refreshing: false });
      }
    },
    [commit, receiveSnapshot],
  );

  const send = useCallback(
    async (request: ChecklistMutationRequest, preparedText: string) => {
      inFlight.current = true;
      commit({ saveState: "saving" });
      try {
        const reply = await apiRef.current.batchTreeMutate(request);
        if (!alive.current) return;
        if (reply.status === "conflict") {
          commit({
            snapshot: reply.snapshot,
            conflict: { reason: "conflict", snapshot: reply.snapshot, conflict: reply.conflict ?? null },
            dialogOpen: true,
            saveState: "conflicted",
          });
          return;
        }
        const baseDoc = renderSnapshot(reply.snapshot, labelsRef.current);
        const unchanged = m.current.text === preparedText;
        commit({
          snapshot: reply.snapshot,
          baseDoc,
          baseSnapshotAt: reply.server_snapshot_at ?? reply.snapshot.server_snapshot_at,
          conflict: null,
          dialogOpen: false,
          restored: false,
          ...(unchanged ? { text: baseDoc.text, saveState: "saved" as const } : { saveState: "dirty" as const }),
        });
      } catch (err) {
        if (!alive.current) return;
        console.error("Failed to save the checklist:", err);
        commit({ saveState: "retryable_error" });
      } finally {
        inFlight.current = false;
        if (alive.current && saveQueued.current) {
          saveQueued.current = false;
          saveNowRef.current("now");
        }
      }
    },
    [commit],
  );

  /** Prepares the current text and, when it yields a clean request, sends it. */
  const prepareAndSave = useCallback(
    (source: "timer" | "now") => {
      const s = m.current;
      if (!s.snapshot || !s.baseDoc || !s.baseSnapshotAt) return;
      if (inFlight.current) {
        // One save at a time. The reply moves the base and so re-arms the autosave; an explicit
        // save waits for the reply and then goes out.
        if (source === "now") saveQueued.current = true;
        return;
      }
      const result = prepareSave(
        s.baseDoc,
        s.text,
        labelsRef.current,
        s.baseSnapshotAt,
        s.snapshot.timezone,
        describeRef.current,
      );
      const normalized = result.text;
      if (normalized !== s.text) commit({ text: normalized });
      if (m.current.conflict) {
        commit({ saveState: "conflicted" });
        return;
      }
      if (!result.request) {
        commit({ saveState: "idle" });
        return;
      }
      commit({ saveState: "dirty" });
      if (result.diagnostics.length > 0) return;
      const run = send(result.request, normalized);
      sending.current = run;
      void run.finally(() => {
        if (sending.current === run) sending.current = null;
      });
    },
    [commit, send],
  );
  saveNowRef.current = prepareAndSave;

  const setText = useCallback(
    (text: string) => {
      const s = m.current;
      if (text === s.text) return;
      if (s.baseDoc && text === s.baseDoc.text && s.snapshot) {
        // Back to the base: start again from the latest snapshot.
        m.current = { ...s, text };
        takeSnapshot(s.snapshot);
        return;
      }
      typedText.current = text;
      commit({ text });
    },
    [commit, takeSnapshot],
  );

  const saveNow = useCallback(() => {
    cancelTimer();
    prepareAndSave("now");
  }, [prepareAndSave]);

  const retrySave = useCallback(() => {
    cancelTimer();
    timer.current = setTimeout(() => {
      timer.current = null;
      saveNowRef.current("timer");
    }, AUTOSAVE_DELAY_MS);
  }, []);

  const refresh = useCallback(() => {
    void load(m.current.snapshot !== null);
  }, [load]);

  const openDialog = useCallback(() => commit({ dialogOpen: true }), [commit]);
  const closeDialog = useCallback(() => commit({ dialogOpen: false }), [commit]);

  const replaceWithLatest = useCallback(() => {
    const conflict = m.current.conflict;
    if (!conflict) return;
    const baseDoc = renderSnapshot(conflict.snapshot, labelsRef.current);
    commit({
      snapshot: conflict.snapshot,
      baseDoc,
      baseSnapshotAt: conflict.snapshot.server_snapshot_at,
      text: baseDoc.text,
      conflict: null,
      restored: false,
      dialogOpen: false,
      saveState: "idle",
    });
  }, [commit]);

  // The program ends: a text waiting for its save delay is saved at once, a text whose save failed
  // gets one more try, and the end waits for the saves on their way (also one that follows a
  // running save, or an edit made during it). False when the text is still not on the service.
  useSaveOnQuit("today checklist", async () => {
    const s = m.current;
    if (!timer.current && !sending.current && !s.conflict && draftDiffers(s)) prepareAndSave("now");
    for (;;) {
      if (timer.current) {
        cancelTimer();
        prepareAndSave("now");
      }
      const run = sending.current;
      if (!run) return !draftDiffers(m.current);
      await run;
    }
  });

  // First load, and the end of the component's life.
  useEffect(() => {
    alive.current = true;
    void load(false);
    return () => {
      alive.current = false;
      cancelTimer();
      if (savedTimer.current) clearTimeout(savedTimer.current);
    };
  }, [load]);

  // The page's refresh token: every increase above 0 reloads silently.
  const lastToken = useRef(refreshToken);
  useEffect(() => {
    if (refreshToken === lastToken.current) return;
    lastToken.current = refreshToken;
    if (refreshToken > 0) void load(true);
  }, [refreshToken, load]);

  // A change of language: new labels; while the draft equals the base, the base is drawn again.
  useEffect(() => {
    const prev = labelsRef.current;
    if (prev.today === labels.today && prev.tomorrow === labels.tomorrow) return;
    labelsRef.current = labels;
    const s = m.current;
    if (s.snapshot && s.baseDoc && !draftDiffers(s)) takeSnapshot(s.snapshot);
  }, [labels, takeSnapshot]);

  // The text the error marks are for: checking a long text takes longer than a key, so typed text
  // is checked once the keys pause; a text from elsewhere (loaded, saved, restored) at once.
  const [checkedText, setCheckedText] = useState("");
  useEffect(() => {
    if (model.text !== typedText.current) {
      setCheckedText(model.text);
      return;
    }
    const pause = setTimeout(() => setCheckedText(model.text), VALIDATE_DELAY_MS);
    return () => clearTimeout(pause);
  }, [model.text]);

  const diagnostics: ChecklistDiagnostic[] = useMemo(
    () => (model.baseDoc ? validateChecklist(parseChecklist(checkedText, labels), describe, model.baseDoc) : []),
    [checkedText, model.baseDoc, labels, describe],
  );

  return {
    ...model,
    draftDiffers: draftDiffers(model),
    diagnostics,
    diagnosticsText: checkedText,
    setText,
    saveNow,
    retrySave,
    refresh,
    openDialog,
    closeDialog,
    replaceWithLatest,
  };
}
