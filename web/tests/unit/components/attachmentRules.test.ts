import { describe, expect, it } from "vitest";
import {
  attachmentHasReadyMaterial,
  attachmentNeedsPolling,
  attachmentStatusKey,
  getAttachmentPreviewKind,
  mergeUploadAttachmentJobResult,
  normalizeUploadAttachment,
} from "@/components/attachments/attachmentRules";
import type { UploadAttachment } from "@/model/types";

describe("preview kind", () => {
  it.each([
    [{ filename: "a.bin", content_type: "IMAGE/PNG" }, "image"],
    [{ filename: "a.png", content_type: "video/mp4" }, "video"],
    [{ filename: "a", content_type: "application/pdf" }, "pdf"],
    [{ filename: "notes.MD" }, "document"],
    [{ filename: "clip.ogv", content_type: "" }, "video"],
    [{ filename: "scan.TIFF" }, "image"],
    [{ filename: "archive.tar.gz" }, "file"],
    [{ filename: "README" }, "file"],
    [{ filename: "doc.pdf", content_type: "application/octet-stream" }, "pdf"],
  ])("%j is %s", (attachment, kind) => {
    expect(getAttachmentPreviewKind(attachment)).toBe(kind);
  });
});

describe("ready material", () => {
  it.each<[string, UploadAttachment, boolean]>([
    ["nothing to read", { filename: "a", status: "ready" }, false],
    ["memory ids, no status", { filename: "a", memory_ids: ["m1"] }, true],
    ["memory ids, failed", { filename: "a", memory_ids: ["m1"], status: "failed" }, false],
    ["material with status indexed", { filename: "a", material_ref: { id: 1 }, status: " Indexed " }, true],
    ["material, its own blocking status", { filename: "a", material_ref: { status: "processing" } }, false],
    ["material, status from the reference", { filename: "a", material_ref: { status: "partial" } }, true],
    ["filters only", { filename: "a", internal_filters: { k: 1 } }, true],
    ["empty material objects", { filename: "a", material_ref: {}, internal_filters: {} }, false],
  ])("%s", (_, attachment, ready) => {
    expect(attachmentHasReadyMaterial(attachment)).toBe(ready);
  });
});

describe("normalizing an ingest reply", () => {
  it("takes the first non-blank text and the first non-empty object", () => {
    const reply = {
      status: "  ",
      job_id: " job-1 ",
      content_type: "text/plain",
      material_ref: {},
      data: {
        material_ref: { status: "queued", external_ref: { path: " uploads/u/f.md " } },
        memory_ids: ["m1", " ", 7, "m2"],
        internal_filters: [],
      },
    };
    expect(normalizeUploadAttachment({ name: "f.md", type: "" }, reply)).toEqual({
      filename: "f.md",
      content_type: "text/plain",
      status: "queued",
      job_id: "job-1",
      file_path: "uploads/u/f.md",
      memory_ids: ["m1", "m2"],
      material_ref: { status: "queued", external_ref: { path: " uploads/u/f.md " } },
    });
  });

  it("keeps only the file name for an empty or odd reply", () => {
    expect(normalizeUploadAttachment({ name: "x.png", type: "image/png" }, null)).toEqual({
      filename: "x.png",
      content_type: "image/png",
    });
    expect(normalizeUploadAttachment({ name: "x" }, { data: [], memory_ids: ["top-level is ignored"] })).toEqual({
      filename: "x",
    });
  });
});

describe("merging a job result", () => {
  const base: UploadAttachment = { filename: "f.pdf", status: "processing", job_id: "j", file_path: "p" };

  it("returns the same object when the job repeats what is held", () => {
    expect(mergeUploadAttachmentJobResult(base, { status: "processing", file_path: "p", result_ids: [] })).toBe(base);
    const full: UploadAttachment = { ...base, memory_ids: ["m"], material_ref: { a: 1 } };
    expect(mergeUploadAttachmentJobResult(full, { result_data: { memory_ids: ["m"], material_ref: { a: 1 } } })).toBe(
      full,
    );
  });

  it.each<[string, unknown, Partial<UploadAttachment>]>([
    ["job status wins", { status: "indexed" }, { status: "indexed" }],
    [
      "result ids before result memory ids",
      { result_ids: ["r1"], result_data: { memory_ids: ["m1"] } },
      { memory_ids: ["r1"] },
    ],
    [
      "result memory ids when the job has none",
      { result_ids: [" "], result_data: { memory_ids: ["m1"] } },
      { memory_ids: ["m1"] },
    ],
    [
      "status and path of the new reference before the held ones",
      { result_data: { material_ref: { status: "ready", external_ref: { file_path: "q" } } } },
      { status: "ready", file_path: "q" },
    ],
    [
      "path from the reference's external ref",
      { material_ref: { external_ref: { path: "q2" } } },
      { status: "processing", file_path: "q2" },
    ],
    ["the job's own path first", { file_path: "j1", result_data: { file_path: "r1" } }, { file_path: "j1" }],
  ])("%s", (_, job, expected) => {
    const merged = mergeUploadAttachmentJobResult(base, job);
    expect(merged).not.toBe(base);
    expect(merged).toMatchObject(expected);
  });
});

describe("polling and status line", () => {
  it.each<[string, UploadAttachment, boolean, string]>([
    ["processing job", { filename: "a", job_id: "j", status: "processing" }, true, "processing"],
    ["indexed job", { filename: "a", job_id: "j", status: "indexed" }, false, "processing"],
    ["failed job", { filename: "a", job_id: "j", status: " FAILED " }, false, "failed"],
    ["canceled", { filename: "a", job_id: "j", status: "canceled" }, false, "processing"],
    [
      "ready material despite a blocking status on the job",
      { filename: "a", job_id: "j", memory_ids: ["m"] },
      false,
      "ingested",
    ],
    ["completed without material", { filename: "a", job_id: "j", status: "completed" }, false, "completed"],
    ["no job", { filename: "a", status: "processing" }, false, "uploaded"],
  ])("%s", (_, attachment, polls, key) => {
    expect(attachmentNeedsPolling(attachment)).toBe(polls);
    expect(attachmentStatusKey(attachment)).toBe(key);
  });
});
