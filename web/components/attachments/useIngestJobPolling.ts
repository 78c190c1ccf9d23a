// Polls the ingest jobs of composer attachments until they are ready, failed or canceled.
import { useEffect, useRef } from "react";
import { uploadsApi } from "@/api";
import type { UploadAttachment } from "@/model/types";
import { attachmentNeedsPolling, mergeUploadAttachmentJobResult } from "./attachmentRules";

export const JOB_POLL_INTERVAL_MS = 2500;
/** A job that has not settled after this long (about five minutes of polls) is left alone. */
export const JOB_POLL_LIMIT = 120;

export function useIngestJobPolling(
  attachments: UploadAttachment[],
  setAttachments: (update: (list: UploadAttachment[]) => UploadAttachment[]) => void,
) {
  const polls = useRef(new Map<string, number>());

  useEffect(() => {
    const due = () =>
      attachments.filter(
        (a) => attachmentNeedsPolling(a) && (polls.current.get(a.job_id!.trim()) ?? 0) < JOB_POLL_LIMIT,
      );
    if (due().length === 0) return;
    let alive = true;
    let timer: ReturnType<typeof setTimeout> | null = null;

    const pass = async () => {
      const pending = due();
      if (pending.length === 0) return;
      const ids = [...new Set(pending.map((a) => a.job_id!.trim()))];
      for (const id of ids) polls.current.set(id, (polls.current.get(id) ?? 0) + 1);
      const results = await Promise.all(
        ids.map((id) =>
          uploadsApi.getJob(id).then(
            (job) => [id, job] as const,
            () => [id, undefined] as const,
          ),
        ),
      );
      if (!alive) return;
      const byId = new Map(results.filter(([, job]) => job !== undefined));
      let changed = false;
      const next = attachments.map((a) => {
        const job = a.job_id ? byId.get(a.job_id.trim()) : undefined;
        if (!job) return a;
        const merged = mergeUploadAttachmentJobResult(a, job);
        if (merged !== a) changed = true;
        return merged;
      });
      if (changed) {
        setAttachments((current) => (current === attachments ? next : current));
        return;
      }
      if (due().length > 0) timer = setTimeout(pass, JOB_POLL_INTERVAL_MS);
    };
    void pass();
    return () => {
      alive = false;
      if (timer !== null) clearTimeout(timer);
    };
  }, [attachments, setAttachments]);
}
