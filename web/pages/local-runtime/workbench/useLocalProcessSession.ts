// One process session shown in the workbench: start or attach, load the log tail, poll the output,
// wait for the end, keep a bounded preview, stop on request. Every start, attach or clear begins a
// new generation; answers of an older one are dropped.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import {
  getLocalProcess,
  pollLocalProcessOutput,
  readLocalProcessLog,
  startLocalProcess,
  startLocalSkillProcess,
  stopLocalProcess,
  waitLocalProcess,
} from "@/native/localAgent";
import type {
  LocalCommandExecutionResult,
  LocalManagedProcess,
  LocalProcessOutputSlice,
} from "@/native/localAgentTypes";
import {
  LOCAL_PROCESS_LOG_TAIL_MAX_BYTES,
  LOCAL_PROCESS_POLL_INTERVAL_MS,
  LOCAL_PROCESS_POLL_MAX_BYTES,
  formatLocalProcessError,
  isTerminalLocalProcessStatus,
} from "./localProcess";
import { appendPreview, type Preview } from "./preview";

export interface StartCommandInput {
  command: string;
  args?: string[];
  cwd?: string;
  env?: Record<string, unknown>;
  timeoutMs?: number;
  noOutputTimeoutMs?: number;
  detached?: boolean;
}

export interface StartSkillInput {
  name: string;
  args?: string[];
  timeoutMs?: number;
  noOutputTimeoutMs?: number;
}

const present = <T>(v: T | null | undefined): v is T => v !== undefined && v !== null;

export function applySliceToProcess(process: LocalManagedProcess, slice: LocalProcessOutputSlice): LocalManagedProcess {
  return {
    ...process,
    status: slice.status ?? process.status,
    timed_out: slice.timed_out ?? process.timed_out,
    exit_code: present(slice.exit_code) ? slice.exit_code : process.exit_code,
    signal: present(slice.signal) ? slice.signal : process.signal,
    error_message: present(slice.error_message) ? slice.error_message : process.error_message,
    combined_bytes: present(slice.total_bytes) ? slice.total_bytes : process.combined_bytes,
    combined_path: process.combined_path ?? slice.path ?? null,
  };
}

export function resultFromProcess(p: LocalManagedProcess): LocalCommandExecutionResult {
  return {
    ok: p.status === "completed",
    status: p.status,
    process_id: p.id,
    exit_code: p.exit_code,
    signal: p.signal,
    timed_out: p.timed_out === true,
    error_message: p.error_message,
    stdout: p.stdout,
    stderr: p.stderr,
    combined_output: p.combined_output,
    stdout_bytes: p.stdout_bytes,
    stderr_bytes: p.stderr_bytes,
    combined_bytes: p.combined_bytes,
    stdout_path: p.stdout_path,
    stderr_path: p.stderr_path,
    combined_path: p.combined_path,
    last_output_at: p.last_output_at,
    output_truncated: p.output_truncated === true,
    discarded_bytes: p.discarded_bytes,
    response_payload: {
      process: p,
      exit_code: p.exit_code,
      signal: p.signal,
      timed_out: p.timed_out,
      output_truncated: p.output_truncated,
    },
  };
}

export function tailOffset(bytes: number | null | undefined): number {
  return Math.max(0, (bytes ?? 0) - LOCAL_PROCESS_LOG_TAIL_MAX_BYTES);
}

export function useLocalProcessSession({ onProcessSettled }: { onProcessSettled?: () => void } = {}) {
  const [process, setProcess] = useState<LocalManagedProcess | null>(null);
  const [result, setResult] = useState<LocalCommandExecutionResult | null>(null);
  const [preview, setPreview] = useState<Preview>({ text: "", hidden: 0 });
  const [error, setError] = useState("");
  const [launching, setLaunching] = useState<"command" | "skill" | null>(null);
  const [attaching, setAttaching] = useState(false);
  const [loadingTail, setLoadingTail] = useState(false);

  const generation = useRef(0);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const cursor = useRef(0);
  const processRef = useRef<LocalManagedProcess | null>(null);
  const resultRef = useRef<LocalCommandExecutionResult | null>(null);
  const settledRef = useRef(onProcessSettled);
  settledRef.current = onProcessSettled;

  // The helpers below touch only refs and state setters, so the callbacks made once from them
  // (start, attach, clear) keep working with the first render's copies and stay stable.
  const setProc = (p: LocalManagedProcess | null) => {
    processRef.current = p;
    setProcess(p);
  };
  const setRes = (r: LocalCommandExecutionResult | null) => {
    resultRef.current = r;
    setResult(r);
  };

  const stopPolling = () => {
    if (timer.current !== undefined) clearTimeout(timer.current);
    timer.current = undefined;
  };

  const newGeneration = () => {
    generation.current += 1;
    stopPolling();
    return generation.current;
  };

  const resetAll = () => {
    setProc(null);
    setRes(null);
    setPreview({ text: "", hidden: 0 });
    setError("");
    cursor.current = 0;
  };

  useEffect(
    () => () => {
      generation.current += 1;
      if (timer.current !== undefined) clearTimeout(timer.current);
    },
    [],
  );

  const applySlice = (slice: LocalProcessOutputSlice) => {
    cursor.current = slice.next_offset ?? 0;
    if (slice.content) setPreview((p) => appendPreview(p, slice.content ?? ""));
    if (processRef.current) setProc(applySliceToProcess(processRef.current, slice));
  };

  const applyResult = (r: LocalCommandExecutionResult) => {
    stopPolling();
    setRes(r);
    if (cursor.current === 0 && r.combined_output) setPreview((p) => appendPreview(p, r.combined_output ?? ""));
    const p = processRef.current;
    if (p) {
      setProc({
        ...p,
        status: r.status ?? p.status,
        timed_out: r.timed_out ?? p.timed_out,
        combined_bytes: r.combined_bytes ?? p.combined_bytes,
        exit_code: present(r.exit_code) ? r.exit_code : p.exit_code,
        signal: present(r.signal) ? r.signal : p.signal,
        error_message: present(r.error_message) ? r.error_message : p.error_message,
        combined_path: present(r.combined_path) ? r.combined_path : p.combined_path,
        last_output_at: present(r.last_output_at) ? r.last_output_at : p.last_output_at,
      });
    }
  };

  const loadTail = async (p: LocalManagedProcess, gen: number) => {
    const bytes = p.combined_bytes ?? 0;
    if (!bytes) {
      cursor.current = 0;
      setPreview({ text: p.combined_output ?? "", hidden: 0 });
      return;
    }
    const slice = await readLocalProcessLog(p.id, {
      stream: "combined",
      offset: tailOffset(bytes),
      maxBytes: LOCAL_PROCESS_LOG_TAIL_MAX_BYTES,
    });
    if (gen !== generation.current) return;
    cursor.current = slice.next_offset ?? 0;
    setPreview({ text: slice.content ?? "", hidden: slice.offset ?? 0 });
    if (processRef.current) setProc(applySliceToProcess(processRef.current, slice));
  };

  const poll = (id: string, gen: number) => {
    timer.current = setTimeout(async () => {
      timer.current = undefined;
      if (gen !== generation.current) return;
      try {
        const slice = await pollLocalProcessOutput(id, {
          cursor: cursor.current,
          maxBytes: LOCAL_PROCESS_POLL_MAX_BYTES,
        });
        if (gen !== generation.current) return;
        applySlice(slice);
        if (!isTerminalLocalProcessStatus(slice.status)) poll(id, gen);
      } catch (err) {
        if (gen !== generation.current) return;
        setError(formatLocalProcessError(err));
      }
    }, LOCAL_PROCESS_POLL_INTERVAL_MS);
  };

  const drain = async (id: string, gen: number) => {
    for (let i = 0; i < 6; i++) {
      const asked = cursor.current;
      const slice = await pollLocalProcessOutput(id, { cursor: asked, maxBytes: LOCAL_PROCESS_POLL_MAX_BYTES });
      if (gen !== generation.current) return;
      applySlice(slice);
      if (!slice.has_more || (slice.next_offset ?? 0) === asked) return;
    }
  };

  const follow = async (p: LocalManagedProcess, gen: number, mode: "start" | "attach") => {
    setProc(p);
    setRes(null);
    setError("");
    try {
      if (mode === "attach") {
        await loadTail(p, gen);
        if (gen !== generation.current) return;
      } else {
        cursor.current = p.combined_bytes ?? 0;
        setPreview({ text: p.combined_output ?? "", hidden: 0 });
      }
      const current = processRef.current ?? p;
      if (isTerminalLocalProcessStatus(current.status)) {
        setRes(resultFromProcess(current));
        if (mode === "start") settledRef.current?.();
        return;
      }
      poll(p.id, gen);
      const finished = await waitLocalProcess(p.id);
      if (gen !== generation.current) return;
      stopPolling();
      try {
        await drain(p.id, gen);
      } catch {
        // The result below still carries the output.
      }
      if (gen !== generation.current) return;
      applyResult(finished);
      settledRef.current?.();
    } catch (err) {
      if (gen !== generation.current) return;
      stopPolling();
      setError(formatLocalProcessError(err));
    }
  };

  // Starts a managed process of `kind` and follows it; a later start or attach supersedes it.
  const launch = async (kind: "command" | "skill", start: () => ReturnType<typeof startLocalProcess>) => {
    const gen = newGeneration();
    resetAll();
    setAttaching(false);
    setLaunching(kind);
    try {
      const p = await start();
      if (gen !== generation.current) return p;
      void follow(p, gen, "start");
      return p;
    } catch (err) {
      if (gen === generation.current) setError(formatLocalProcessError(err));
      throw err;
    } finally {
      if (gen === generation.current) setLaunching(null);
    }
  };

  const startCommand = useCallback(
    (input: StartCommandInput) =>
      launch("command", () =>
        startLocalProcess(input.command, {
          args: input.args ?? [],
          cwd: input.cwd,
          env: input.env ?? {},
          timeoutMs: input.timeoutMs,
          noOutputTimeoutMs: input.noOutputTimeoutMs,
          detached: input.detached ?? false,
        }),
      ),
    // eslint-disable-next-line react-hooks/exhaustive-deps -- stable on purpose, see the helpers above
    [],
  );

  const startSkill = useCallback(
    (input: StartSkillInput) =>
      launch("skill", () =>
        startLocalSkillProcess(input.name, {
          args: input.args ?? [],
          timeoutMs: input.timeoutMs,
          noOutputTimeoutMs: input.noOutputTimeoutMs,
        }),
      ),
    // eslint-disable-next-line react-hooks/exhaustive-deps -- stable on purpose, see the helpers above
    [],
  );

  const attachToProcess = useCallback(async (processId: string) => {
    const id = processId.trim();
    if (!id) throw new Error("process_id_required");
    const gen = newGeneration();
    resetAll();
    setLaunching(null);
    setAttaching(true);
    try {
      const p = await getLocalProcess(id);
      if (gen !== generation.current) return;
      setAttaching(false);
      await follow(p, gen, "attach");
    } catch (err) {
      if (gen === generation.current) setError(formatLocalProcessError(err));
      throw err;
    } finally {
      if (gen === generation.current) setAttaching(false);
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps -- stable on purpose, see the helpers above
  }, []);

  const stopAttachedProcess = useCallback(async (signal = "SIGTERM") => {
    const p = processRef.current;
    if (!p?.id || isTerminalLocalProcessStatus(p.status)) return;
    const gen = generation.current;
    const reply = await stopLocalProcess(p.id, signal);
    if (gen === generation.current) setProc(reply);
  }, []);

  const reloadLogTail = useCallback(async () => {
    const id = processRef.current?.id ?? resultRef.current?.process_id;
    if (!id) return;
    const gen = generation.current;
    setLoadingTail(true);
    try {
      const bytes = resultRef.current?.combined_bytes ?? processRef.current?.combined_bytes ?? 0;
      const slice = await readLocalProcessLog(id, {
        stream: "combined",
        offset: tailOffset(bytes),
        maxBytes: LOCAL_PROCESS_LOG_TAIL_MAX_BYTES,
      });
      if (gen !== generation.current) return;
      cursor.current = slice.next_offset ?? 0;
      setPreview({ text: slice.content ?? "", hidden: slice.offset ?? 0 });
    } finally {
      setLoadingTail(false);
    }
  }, []);

  const clearSession = useCallback(() => {
    newGeneration();
    resetAll();
    setLaunching(null);
    setAttaching(false);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- stable on purpose, see the helpers above
  }, []);

  const derived = useMemo(() => {
    const activeStatus = result?.status ?? process?.status ?? null;
    const processId = process?.id ?? result?.process_id ?? null;
    const busy = Boolean(process) && !isTerminalLocalProcessStatus(process?.status);
    return {
      activeStatus,
      processId,
      runKind: process?.run_kind ?? null,
      summary: process?.summary ?? null,
      skillName: process?.skill_name ?? null,
      logPath: result?.combined_path ?? process?.combined_path ?? null,
      combinedBytes: result?.combined_bytes ?? process?.combined_bytes ?? 0,
      exitCode: result?.exit_code ?? process?.exit_code ?? null,
      signal: result?.signal ?? process?.signal ?? null,
      lastOutputAt: result?.last_output_at ?? process?.last_output_at ?? null,
      busy,
      canStop: busy && Boolean(process?.id),
      canClear: Boolean(preview.text || error || processId || result),
    };
  }, [process, result, preview.text, error]);

  return {
    process,
    result,
    output: preview.text,
    hiddenOutput: preview.hidden,
    error,
    launching,
    attaching,
    loadingTail,
    ...derived,
    startCommand,
    startSkill,
    attachToProcess,
    stopAttachedProcess,
    reloadLogTail,
    clearSession,
  };
}

export type LocalProcessSession = ReturnType<typeof useLocalProcessSession>;
