// One attachment as a card: a thumbnail by kind, its name and status, and a full-screen preview.
import { useEffect, useState } from "react";
import clsx from "clsx";
import {
  ExternalLink,
  File as FileIcon,
  FileText,
  Image as ImageIcon,
  Loader2,
  Maximize2,
  Video,
  X,
} from "lucide-react";
import { uploadsApi } from "@/api";
import type { UploadAttachment } from "@/model/types";
import { handleExternalLinkClick } from "@/components/chat/openLink";
import { DialogLayer, layerTrigger } from "@/components/layer";
import { getAttachmentPreviewKind, type AttachmentPreviewKind } from "./attachmentRules";

export interface AttachmentPreviewCardProps {
  attachment: UploadAttachment;
  statusText?: string;
  statusClassName?: string;
  className?: string;
  overrideUrl?: string;
  resolveUrl?: boolean;
}

const KIND_LABEL: Partial<Record<AttachmentPreviewKind, string>> = { image: "Image", video: "Video", pdf: "PDF" };

function KindIcon({ kind, className }: { kind: AttachmentPreviewKind; className?: string }) {
  if (kind === "image") return <ImageIcon className={className} aria-hidden="true" />;
  if (kind === "video") return <Video className={className} aria-hidden="true" />;
  if (kind === "pdf" || kind === "document") return <FileText className={className} aria-hidden="true" />;
  return <FileIcon className={className} aria-hidden="true" />;
}

/** Presigns the attachment's stored path; an answer for an older path is dropped. */
function usePresignedUrl(path: string | undefined, enabled: boolean): { url?: string; loading: boolean } {
  const [state, setState] = useState<{ path?: string; url?: string; loading: boolean }>({ loading: false });
  useEffect(() => {
    if (!enabled || !path) {
      setState({ loading: false });
      return;
    }
    let current = true;
    setState({ path, loading: true });
    uploadsApi.presign({ file_path: path }).then(
      (reply) =>
        current && setState({ path, url: typeof reply?.url === "string" ? reply.url : undefined, loading: false }),
      () => current && setState({ path, loading: false }),
    );
    return () => {
      current = false;
    };
  }, [path, enabled]);
  return state.path === path ? state : { loading: false };
}

function FullScreenPreview({
  open,
  kind,
  url,
  filename,
  onClose,
}: {
  open: boolean;
  kind: AttachmentPreviewKind;
  url: string;
  filename: string;
  onClose: () => void;
}) {
  const label = KIND_LABEL[kind] ?? "";
  return (
    <DialogLayer
      layer="attachment-preview"
      open={open}
      onClose={onClose}
      label={filename}
      overlayClassName="fixed inset-0 z-[80] bg-black/85"
      overlayTestId="attachment-fullscreen"
      className="flex h-full w-full flex-col p-4 outline-none"
    >
      <div className="mb-3 flex items-center gap-3 text-white">
        <span className="min-w-0 flex-1 truncate text-sm font-medium">{filename}</span>
        <span className="rounded bg-white/15 px-2 py-0.5 text-xs">{label}</span>
        <a
          href={url}
          target="_blank"
          rel="noopener noreferrer"
          onClick={handleExternalLinkClick}
          aria-label={`Open ${filename} in a new tab`}
          data-layer-action=""
          className="rounded p-1 hover:bg-white/15"
        >
          <ExternalLink className="h-5 w-5" aria-hidden="true" />
        </a>
        <button
          type="button"
          aria-label="Close preview"
          onClick={onClose}
          data-layer-action=""
          className="rounded p-1 hover:bg-white/15"
        >
          <X className="h-5 w-5" aria-hidden="true" />
        </button>
      </div>
      <div
        className="flex min-h-0 flex-1 items-center justify-center"
        onMouseDown={(e) => {
          if (e.target === e.currentTarget) onClose();
        }}
      >
        {kind === "image" ? (
          <img
            src={url}
            alt={filename}
            role="region"
            aria-label={`Image preview: ${filename}`}
            className="max-h-full max-w-full object-contain"
          />
        ) : kind === "video" ? (
          <video
            src={url}
            controls
            autoPlay
            playsInline
            aria-label={`Video preview: ${filename}`}
            className="max-h-full max-w-full"
          />
        ) : (
          <iframe
            src={url}
            title={`PDF preview: ${filename}`}
            aria-label={`PDF preview: ${filename}`}
            sandbox=""
            className="h-full w-full rounded bg-white"
          />
        )}
      </div>
    </DialogLayer>
  );
}

export function AttachmentPreviewCard({
  attachment,
  statusText,
  statusClassName,
  className,
  overrideUrl,
  resolveUrl = true,
}: AttachmentPreviewCardProps) {
  const kind = getAttachmentPreviewKind(attachment);
  const presigned = usePresignedUrl(attachment.file_path, overrideUrl === undefined && resolveUrl);
  const url = overrideUrl ?? presigned.url;
  const [broken, setBroken] = useState(false);
  const [open, setOpen] = useState(false);
  useEffect(() => setBroken(false), [url]);
  const previewable = !!url && !broken && (kind === "image" || kind === "video" || kind === "pdf");
  const filename = attachment.filename;

  let thumbnail;
  if (presigned.loading && !overrideUrl)
    thumbnail = <Loader2 className="h-5 w-5 animate-spin text-stone-400" aria-hidden="true" />;
  else if (url && !broken && kind === "image")
    thumbnail = <img src={url} alt="" className="h-full w-full object-cover" onError={() => setBroken(true)} />;
  else if (url && !broken && kind === "video")
    thumbnail = (
      <video
        src={url}
        preload="metadata"
        muted
        className="h-full w-full object-cover"
        onError={() => setBroken(true)}
      />
    );
  else thumbnail = <KindIcon kind={kind} className="h-6 w-6 text-stone-500" />;

  return (
    <div
      data-testid="attachment-card"
      className={clsx(
        "flex min-w-0 max-w-full items-center gap-3 rounded-xl border border-stone-200 bg-white p-2 dark:border-stone-700 dark:bg-stone-800",
        className,
      )}
    >
      <div className="flex h-12 w-12 shrink-0 items-center justify-center overflow-hidden rounded-lg bg-stone-100 dark:bg-stone-700">
        {thumbnail}
      </div>
      <div className="min-w-0 flex-1">
        <div className="truncate text-sm font-medium text-stone-800 dark:text-stone-100" title={filename}>
          {filename}
        </div>
        {statusText ? (
          <div className={clsx("truncate text-xs text-stone-500", statusClassName)}>{statusText}</div>
        ) : null}
      </div>
      {url ? (
        <div className="flex shrink-0 items-center gap-1">
          {previewable ? (
            <button
              type="button"
              aria-label={`Open preview for ${filename}`}
              onClick={() => setOpen(true)}
              {...layerTrigger("attachment-preview")}
              className="rounded p-1 text-stone-500 hover:bg-stone-100 dark:hover:bg-stone-700"
            >
              <Maximize2 className="h-4 w-4" aria-hidden="true" />
            </button>
          ) : null}
          <a
            href={url}
            target="_blank"
            rel="noopener noreferrer"
            onClick={handleExternalLinkClick}
            aria-label={`Open ${filename} in a new tab`}
            className="rounded p-1 text-stone-500 hover:bg-stone-100 dark:hover:bg-stone-700"
          >
            <ExternalLink className="h-4 w-4" aria-hidden="true" />
          </a>
        </div>
      ) : null}
      {url ? (
        <FullScreenPreview open={open} kind={kind} url={url} filename={filename} onClose={() => setOpen(false)} />
      ) : null}
    </div>
  );
}
