// The chat composer's attachments: one upload at a time, its preview, job polling and the
// attachments the quick capture announces.
import { useCallback, useEffect, useRef, useState } from "react";
import { uploadsApi } from "@/api";
import type { UploadAttachment } from "@/model/types";
import { getAttachmentPreviewKind, normalizeUploadAttachment, UPLOAD_INGESTED_EVENT } from "./attachmentRules";
import { useIngestJobPolling } from "./useIngestJobPolling";

export interface UploadPreview {
  attachment: { filename: string; content_type?: string };
  address?: string;
}

export function useComposerAttachments(uploadFailedText: string) {
  const [attachments, setAttachments] = useState<UploadAttachment[]>([]);
  const [preview, setPreview] = useState<UploadPreview | null>(null);
  const [uploading, setUploading] = useState(false);
  const [uploadError, setUploadError] = useState<string | undefined>();

  const listRef = useRef(attachments);
  listRef.current = attachments;

  useIngestJobPolling(attachments, setAttachments);

  useEffect(() => {
    const address = preview?.address;
    return () => {
      if (address) URL.revokeObjectURL(address);
    };
  }, [preview]);

  useEffect(() => {
    const onIngested = (event: Event) => {
      const attachment = (event as CustomEvent<{ attachment?: UploadAttachment }>).detail?.attachment;
      if (!attachment) return;
      setAttachments((list) => [...list, attachment]);
      setUploadError(undefined);
    };
    window.addEventListener(UPLOAD_INGESTED_EVENT, onIngested);
    return () => window.removeEventListener(UPLOAD_INGESTED_EVENT, onIngested);
  }, []);

  const upload = useCallback(
    async (file: File) => {
      setUploadError(undefined);
      const kind = getAttachmentPreviewKind({ filename: file.name, content_type: file.type });
      const address = kind === "image" || kind === "video" || kind === "pdf" ? URL.createObjectURL(file) : undefined;
      setPreview({ attachment: { filename: file.name, content_type: file.type || undefined }, address });
      setUploading(true);
      try {
        const reply = await uploadsApi.ingest(file);
        const attachment = normalizeUploadAttachment(file, reply);
        setAttachments((list) => [...list, attachment]);
      } catch (err) {
        console.error("Failed to upload attachment:", err);
        setUploadError(err instanceof Error && err.message ? err.message : uploadFailedText);
      } finally {
        setUploading(false);
        setPreview(null);
      }
    },
    [uploadFailedText],
  );

  /** Hands the list over (for a send) and empties the composer's attachment area. */
  const take = useCallback((): UploadAttachment[] => {
    const taken = listRef.current;
    setAttachments([]);
    setPreview(null);
    setUploadError(undefined);
    return taken;
  }, []);

  const clear = useCallback(() => {
    setAttachments([]);
    setPreview(null);
    setUploadError(undefined);
  }, []);

  return { attachments, preview, uploading, uploadError, upload, take, clear };
}
