// Quick capture: a thought goes to the inbox; voice and a file upload help fill it in.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import clsx from "clsx";
import { useTranslations } from "use-intl";
import { ImagePlus, Loader2, Mic } from "lucide-react";
import { inboxApi, redirectToLoginOnce, uploadsApi } from "@/api";
import type { UploadAttachment } from "@/model/types";
import { AttachmentPreviewCard } from "@/components/attachments/AttachmentPreviewCard";
import { fileDropHandlers } from "@/components/attachments/fileDrop";
import { FilePickerInput } from "@/components/attachments/FilePickerInput";
import { normalizeUploadAttachment, UPLOAD_INGESTED_EVENT } from "@/components/attachments/attachmentRules";
import { applyTranscript } from "@/components/voice/transcript";
import { useVADSTTController } from "@/components/voice/useVADSTTController";
import { VoiceIndicator } from "@/components/voice/VoiceIndicator";
import { Button } from "@/components/ui/Button";
import { useOneAtATime } from "@/lib/saving/useOneAtATime";

const messageOf = (err: unknown) => (err instanceof Error && err.message ? err.message : undefined);

export function CaptureTab({ open, active, onSaved }: { open: boolean; active: boolean; onSaved: () => void }) {
  const t = useTranslations("AiHelperModal");
  const [text, setText] = useState("");
  // One capture per press of Save (or Ctrl+Enter), however fast the service answers.
  const { run: once, running: saving } = useOneAtATime();
  const [error, setError] = useState<string | undefined>();
  const [uploadName, setUploadName] = useState<string | undefined>();
  const [uploading, setUploading] = useState(false);
  const [uploadError, setUploadError] = useState<string | undefined>();
  const [attachment, setAttachment] = useState<UploadAttachment | undefined>();
  const fieldRef = useRef<HTMLTextAreaElement>(null);
  const fileRef = useRef<HTMLInputElement>(null);
  const uploadingNow = useRef(false);
  const activeRef = useRef(active);
  activeRef.current = active;

  const voice = useVADSTTController({
    onTranscription: (result) => {
      if (!activeRef.current || !result.text) return;
      setText((current) => applyTranscript(current, result.text, { separator: "\n" }));
    },
    onError: (err) => {
      console.error("Voice input error:", err);
      if (err.startsWith("401")) redirectToLoginOnce();
    },
  });
  const { connect, disconnect, stopRecording } = voice;

  useEffect(() => {
    if (open) {
      connect();
      return;
    }
    stopRecording();
    disconnect();
    setText("");
    setError(undefined);
    setUploadName(undefined);
    setUploading(false);
    setUploadError(undefined);
    setAttachment(undefined);
  }, [open, connect, disconnect, stopRecording]);

  // The field takes the focus when the tab is shown (the tabs move by the arrows and are chosen by
  // Enter, Space or a press, so a shown capture tab is one a person chose).
  useEffect(() => {
    if (open && active) fieldRef.current?.focus();
  }, [open, active]);

  const submit = async () => {
    const content = text.trim();
    if (!content) {
      setError(t("capture.errors.required"));
      fieldRef.current?.focus();
      return;
    }
    await once(async () => {
      setError(undefined);
      try {
        await inboxApi.create({ content, category: "idea", source: "quick_capture" });
        setText("");
        onSaved();
      } catch (err) {
        console.error("Failed to save quick capture:", err);
        setError(messageOf(err) ?? t("capture.errors.saveFailed"));
      }
    });
  };

  const upload = async (file: File) => {
    if (saving || uploadingNow.current) return;
    uploadingNow.current = true;
    setUploading(true);
    setUploadError(undefined);
    setAttachment(undefined);
    setUploadName(file.name);
    try {
      const reply = await uploadsApi.ingest(file);
      const record = normalizeUploadAttachment(file, reply);
      setAttachment(record);
      window.dispatchEvent(new CustomEvent(UPLOAD_INGESTED_EVENT, { detail: { attachment: record } }));
    } catch (err) {
      console.error("Failed to upload file:", err);
      setUploadError(messageOf(err) ?? t("capture.errors.uploadFailed"));
    } finally {
      uploadingNow.current = false;
      setUploading(false);
    }
  };

  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key === "Enter" && (e.ctrlKey || e.metaKey)) {
      e.preventDefault();
      void submit();
    }
  };
  const { onDragOver, onDrop } = fileDropHandlers((file) => void upload(file));

  const recording = voice.state.isRecording;
  return (
    <div className="flex h-full min-h-0 flex-col gap-3 overflow-y-auto p-4" data-testid="capture-tab">
      <textarea
        ref={fieldRef}
        value={text}
        data-testid="capture-input"
        placeholder={t("capture.placeholder")}
        onChange={(e) => {
          setText(e.target.value);
          setError(undefined);
        }}
        onKeyDown={onKeyDown}
        onDragOver={onDragOver}
        onDrop={onDrop}
        className="min-h-[9rem] w-full flex-1 resize-none rounded-xl border border-stone-200 bg-white p-3 text-sm outline-none focus:border-amber-400 dark:border-stone-700 dark:bg-stone-900 dark:text-stone-100"
      />
      {error ? (
        <p className="text-sm text-red-600" role="alert" data-testid="capture-error">
          {error}
        </p>
      ) : null}
      {uploading ? (
        <p className="flex items-center gap-2 text-xs text-stone-500">
          <Loader2 className="h-3 w-3 animate-spin" aria-hidden="true" />
          {t("capture.uploadStatus.uploading")} {uploadName ?? t("capture.attachmentFallback")}
        </p>
      ) : uploadError ? (
        <p className="text-xs text-red-600" role="alert">
          {t("capture.uploadStatus.failed")}: {uploadError}
        </p>
      ) : attachment ? (
        <AttachmentPreviewCard attachment={attachment} statusText={t("capture.uploadStatus.uploaded")} />
      ) : null}
      <div className="flex items-center gap-2">
        <button
          type="button"
          title={recording ? t("capture.tooltips.stopVoiceInput") : t("capture.tooltips.startVoiceInput")}
          aria-label={recording ? t("capture.tooltips.stopVoiceInput") : t("capture.tooltips.startVoiceInput")}
          aria-pressed={recording}
          data-testid="capture-voice"
          onClick={() => (recording ? voice.stopRecording() : void voice.startRecording())}
          className={clsx(
            "relative rounded-full p-2",
            recording ? "bg-amber-100 text-amber-700" : "text-stone-500 hover:bg-stone-100 dark:hover:bg-stone-800",
          )}
        >
          <Mic className="h-5 w-5" aria-hidden="true" />
          {recording ? <VoiceIndicator active={voice.state.isSpeaking} /> : null}
        </button>
        <FilePickerInput inputRef={fileRef} testId="capture-file-input" onFile={(file) => void upload(file)} />
        <button
          type="button"
          title={t("capture.tooltips.upload")}
          aria-label={t("capture.tooltips.upload")}
          disabled={saving || uploading}
          onClick={() => fileRef.current?.click()}
          className="rounded-full p-2 text-stone-500 hover:bg-stone-100 disabled:opacity-40 dark:hover:bg-stone-800"
        >
          <ImagePlus className="h-5 w-5" aria-hidden="true" />
        </button>
        <Button
          type="button"
          data-testid="capture-submit"
          disabled={saving || text.trim() === ""}
          onClick={() => void submit()}
          shape="square"
          className="ml-auto px-4 py-2 text-sm"
        >
          {saving ? t("capture.actions.submitting") : t("capture.actions.submit")}
        </Button>
      </div>
    </div>
  );
}
