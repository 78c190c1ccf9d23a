// The attachment record as the page keeps it: built from an ingest reply, merged with job results.
import type { UploadAttachment } from "@/model/types";

export type AttachmentPreviewKind = "image" | "video" | "pdf" | "document" | "file";

export const READY_STATUSES = ["ready", "indexed", "completed", "partial"];
export const SETTLED_STATUSES = [...READY_STATUSES, "failed", "canceled"];
export const ATTACHMENT_ACCEPT = "image/*,.pdf,.doc,.docx,.md,.markdown";
export const UPLOAD_INGESTED_EVENT = "kelvra-upload-ingested";

type Obj = Record<string, unknown>;
const isPlainObject = (v: unknown): v is Obj => typeof v === "object" && v !== null && !Array.isArray(v);

const EXT_KINDS: Record<string, AttachmentPreviewKind> = {};
for (const ext of ["jpg", "jpeg", "png", "gif", "webp", "bmp", "tiff", "svg"]) EXT_KINDS[ext] = "image";
for (const ext of ["mp4", "webm", "mov", "m4v", "avi", "mkv", "ogv"]) EXT_KINDS[ext] = "video";
EXT_KINDS.pdf = "pdf";
for (const ext of ["doc", "docx", "md", "markdown", "txt", "rtf"]) EXT_KINDS[ext] = "document";

export function getAttachmentPreviewKind(attachment: {
  filename?: string;
  content_type?: string;
}): AttachmentPreviewKind {
  const type = (attachment.content_type ?? "").toLowerCase();
  if (type.startsWith("image/")) return "image";
  if (type.startsWith("video/")) return "video";
  if (type.startsWith("application/pdf")) return "pdf";
  const name = attachment.filename ?? "";
  const dot = name.lastIndexOf(".");
  if (dot < 0) return "file";
  return EXT_KINDS[name.slice(dot + 1).toLowerCase()] ?? "file";
}

/** The first candidate that is a non-blank text, trimmed. */
export function firstText(...candidates: unknown[]): string | undefined {
  for (const c of candidates) if (typeof c === "string" && c.trim() !== "") return c.trim();
  return undefined;
}

/** The first candidate that is a plain object with at least one key. */
export function firstObject(...candidates: unknown[]): Obj | undefined {
  for (const c of candidates) if (isPlainObject(c) && Object.keys(c).length > 0) return c;
  return undefined;
}

function nonBlankTexts(value: unknown): string[] | undefined {
  if (!Array.isArray(value)) return undefined;
  const texts = value.filter((v): v is string => typeof v === "string" && v.trim() !== "");
  return texts.length ? texts : undefined;
}

const hasKeys = (v: unknown) => isPlainObject(v) && Object.keys(v).length > 0;

export function attachmentStatus(attachment: UploadAttachment): string {
  const own = attachment.status;
  const fromRef = attachment.material_ref?.status;
  const status = typeof own === "string" ? own : typeof fromRef === "string" ? fromRef : "";
  return status.trim().toLowerCase();
}

export function attachmentHasReadyMaterial(attachment: UploadAttachment): boolean {
  const material =
    hasKeys(attachment.material_ref) ||
    hasKeys(attachment.internal_filters) ||
    (attachment.memory_ids?.length ?? 0) > 0;
  if (!material) return false;
  const status = attachmentStatus(attachment);
  return status === "" || READY_STATUSES.includes(status);
}

export function normalizeUploadAttachment(file: { name: string; type?: string }, reply: unknown): UploadAttachment {
  const r: Obj = isPlainObject(reply) ? reply : {};
  const data: Obj = isPlainObject(r.data) ? r.data : {};
  const materialRef = firstObject(r.material_ref, data.material_ref);
  const external: Obj = isPlainObject(materialRef?.external_ref) ? (materialRef!.external_ref as Obj) : {};
  const attachment: UploadAttachment = { filename: file.name };
  const contentType = firstText(file.type, r.content_type, data.content_type, materialRef?.content_type);
  if (contentType !== undefined) attachment.content_type = contentType;
  const status = firstText(r.status, materialRef?.status);
  if (status !== undefined) attachment.status = status;
  const jobId = firstText(r.job_id);
  if (jobId !== undefined) attachment.job_id = jobId;
  const filePath = firstText(r.file_path, data.file_path, external.file_path, external.path);
  if (filePath !== undefined) attachment.file_path = filePath;
  const memoryIds = nonBlankTexts(data.memory_ids);
  if (memoryIds) attachment.memory_ids = memoryIds;
  if (materialRef) attachment.material_ref = materialRef;
  const manifest = firstObject(r.material_manifest, data.material_manifest);
  if (manifest) attachment.material_manifest = manifest;
  const filters = firstObject(r.internal_filters, data.internal_filters);
  if (filters) attachment.internal_filters = filters;
  return attachment;
}

const jsonOr = (value: unknown, absent: unknown) => JSON.stringify(value === undefined ? absent : value);

/** Folds an ingest job's result into the attachment; the same object comes back when nothing changed. */
export function mergeUploadAttachmentJobResult(attachment: UploadAttachment, job: unknown): UploadAttachment {
  const j: Obj = isPlainObject(job) ? job : {};
  const result: Obj = isPlainObject(j.result_data) ? j.result_data : {};
  const materialRef = firstObject(j.material_ref, result.material_ref, attachment.material_ref);
  const manifest = firstObject(j.material_manifest, result.material_manifest, attachment.material_manifest);
  const filters = firstObject(j.internal_filters, result.internal_filters, attachment.internal_filters);
  const memoryIds = nonBlankTexts(j.result_ids) ?? nonBlankTexts(result.memory_ids) ?? attachment.memory_ids;
  const external: Obj = isPlainObject(materialRef?.external_ref) ? (materialRef!.external_ref as Obj) : {};
  const status = firstText(j.status, materialRef?.status, attachment.status);
  const filePath = firstText(j.file_path, result.file_path, external.file_path, external.path, attachment.file_path);
  const same =
    status === attachment.status &&
    filePath === attachment.file_path &&
    jsonOr(memoryIds, []) === jsonOr(attachment.memory_ids, []) &&
    jsonOr(materialRef, null) === jsonOr(attachment.material_ref, null) &&
    jsonOr(manifest, null) === jsonOr(attachment.material_manifest, null) &&
    jsonOr(filters, null) === jsonOr(attachment.internal_filters, null);
  if (same) return attachment;
  const next: UploadAttachment = {
    ...attachment,
    status,
    file_path: filePath,
    memory_ids: memoryIds,
    material_ref: materialRef,
    material_manifest: manifest,
    internal_filters: filters,
  };
  for (const key of Object.keys(next) as (keyof UploadAttachment)[]) if (next[key] === undefined) delete next[key];
  return next;
}

export function attachmentNeedsPolling(attachment: UploadAttachment): boolean {
  if (!firstText(attachment.job_id)) return false;
  if (attachmentHasReadyMaterial(attachment)) return false;
  return !SETTLED_STATUSES.includes((attachment.status ?? "").trim().toLowerCase());
}

export type AttachmentStatusKey = "failed" | "ingested" | "completed" | "processing" | "uploaded";

/** Which status line a composer card shows. */
export function attachmentStatusKey(attachment: UploadAttachment): AttachmentStatusKey {
  const status = (attachment.status ?? "").trim().toLowerCase();
  if (status === "failed") return "failed";
  if (attachmentHasReadyMaterial(attachment)) return "ingested";
  if (status === "completed") return "completed";
  if (attachment.job_id) return "processing";
  return "uploaded";
}

/** Two attachments name the same stored file. */
export const sameAttachment = (a: UploadAttachment, b: UploadAttachment) =>
  a.file_path === b.file_path && a.filename === b.filename;

export const isDirectMediaUrl = (value: string) => /^(https?:|data:|blob:)/i.test(value);
