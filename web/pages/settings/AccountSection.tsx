import { useEffect, useRef, useState, type ChangeEvent } from "react";
import { useJournaledField } from "@/lib/saving/useJournaledField";
import { journalConfirm, journalDrop } from "@/lib/saving/journal";
import { journalKeys } from "@/lib/saving/journalRules";
import { fieldLimits } from "@/lib/saving/fieldLimits";
import { JournalConflict } from "@/components/journal/JournalConflict";
import { Cloud, CloudOff, Loader2, RefreshCw } from "lucide-react";
import clsx from "clsx";
import { useTranslations } from "use-intl";
import { uploadsApi } from "@/api/operations/onboarding";
import { toast } from "@/components/toast/store";
import { DefaultAvatar } from "./DefaultAvatar";
import { useResolvedProtectedMediaUrl } from "@/components/attachments/useResolvedProtectedMediaUrl";
import { isImageFile, shownName, shownSyncStatus, uploadedPath } from "./settingsRules";
import { BUTTON_TONES } from "@/components/ui/Button";

function Avatar({ path, name, failureText }: { path: string; name: string; failureText: string }) {
  const url = useResolvedProtectedMediaUrl(path.trim() || undefined, { filename: "avatar", errorMessage: failureText });
  if (path.trim() && url)
    return <img src={url} alt={name} className="h-16 w-16 rounded-full object-cover" data-testid="account-avatar" />;
  return <DefaultAvatar name={name} />;
}

function SyncIcon({ status }: { status: ReturnType<typeof shownSyncStatus> }) {
  if (status === "syncing") return <RefreshCw className="h-3.5 w-3.5 animate-spin" aria-hidden="true" />;
  if (status === "offline") return <CloudOff className="h-3.5 w-3.5" aria-hidden="true" />;
  if (status === "error") return <CloudOff className="h-3.5 w-3.5 text-red-600" aria-hidden="true" />;
  return <Cloud className="h-3.5 w-3.5" aria-hidden="true" />;
}

const buttonBase = "rounded-xl px-4 py-2 text-sm font-medium disabled:cursor-not-allowed disabled:opacity-60";

export function AccountSection({
  avatarPath,
  displayName,
  email,
  syncStatus,
  onSave,
  saving,
  onLogout,
  loggingOut,
}: {
  avatarPath: string | null | undefined;
  displayName: string | null | undefined;
  email: string | null | undefined;
  syncStatus: unknown;
  onSave: (changes: { display_name: string; avatar_url: string }) => Promise<boolean>;
  saving: boolean;
  onLogout: () => void;
  loggingOut: boolean;
}) {
  const t = useTranslations("AccountSection");
  const [editing, setEditing] = useState(false);
  const [nameField, setNameField] = useState(displayName ?? "");
  const [avatarField, setAvatarField] = useState(avatarPath ?? "");
  const [uploading, setUploading] = useState(false);
  const chooser = useRef<HTMLInputElement>(null);

  // The name typed is in the journal until it is saved; found again as the page opens, it is sent
  // again, or shown for editing beside the service's newer name.
  const nameKey = journalKeys.displayName();
  const [nameConflict, setNameConflict] = useState(false);
  useJournaledField<string>(nameKey, editing ? nameField : null, displayName ?? "", (entry, replay) => {
    if (typeof entry.value !== "string") return;
    setEditing(true);
    setNameField(entry.value);
    if (replay === "conflict") setNameConflict(true);
    else void saveName(entry.value);
  });
  const saveName = async (name: string) => {
    const saved = name.trim();
    if (await onSave({ display_name: saved, avatar_url: (avatarPath ?? "").trim() })) {
      void journalConfirm(nameKey, name);
      void journalConfirm(nameKey, saved);
      setNameConflict(false);
      setEditing(false);
    }
  };

  // While not editing, the fields follow the stored values.
  useEffect(() => {
    if (editing) return;
    setNameField(displayName ?? "");
    setAvatarField(avatarPath ?? "");
  }, [editing, displayName, avatarPath]);

  const status = shownSyncStatus(syncStatus);
  const headerName = editing
    ? (shownName(nameField, email) ?? t("fallbackUser"))
    : (shownName(displayName, email) ?? t("fallbackUser"));
  const headerAvatar = editing ? avatarField : (avatarPath ?? "");

  async function onFile(e: ChangeEvent<HTMLInputElement>) {
    const file = e.target.files?.[0];
    e.target.value = "";
    if (!file) return;
    if (!isImageFile(file)) {
      toast({ title: t("invalidFileTitle"), description: t("invalidFileDescription"), variant: "destructive" });
      return;
    }
    setUploading(true);
    try {
      const path = uploadedPath(await uploadsApi.store(file));
      setAvatarField(path);
      toast({ title: t("uploadSuccessTitle"), description: t("uploadSuccessDescription") });
    } catch (err) {
      console.error("Failed to upload avatar:", err);
      toast({ title: t("uploadErrorTitle"), description: t("uploadErrorDescription"), variant: "destructive" });
    } finally {
      setUploading(false);
    }
  }

  async function save() {
    const typed = nameField;
    if (await onSave({ display_name: typed.trim(), avatar_url: avatarField.trim() })) {
      void journalConfirm(nameKey, typed);
      void journalConfirm(nameKey, typed.trim());
      setNameConflict(false);
      setEditing(false);
    }
  }

  return (
    <section className="rounded-3xl bg-white/80 p-5 shadow-sm dark:bg-stone-900/80" data-testid="account-section">
      <div className="flex flex-wrap items-center gap-4">
        <Avatar
          path={headerAvatar}
          name={headerName}
          failureText={editing ? "Failed to resolve avatar preview url:" : "Failed to resolve avatar url:"}
        />
        <div className="min-w-[10rem] flex-1">
          <p className="truncate text-lg font-semibold" data-testid="account-name">
            {headerName}
          </p>
          <p className="truncate text-sm text-stone-500">{email || t("unboundEmail")}</p>
          <p
            className={clsx(
              "mt-1 flex items-center gap-1 text-xs",
              status === "error" ? "text-red-600" : "text-stone-500",
            )}
            data-testid="account-sync"
          >
            <SyncIcon status={status} />
            {t(`syncStatus.${status}`)}
          </p>
        </div>
        {!editing ? (
          <div className="flex w-full gap-2 sm:w-auto">
            <button
              type="button"
              disabled={loggingOut}
              onClick={() => setEditing(true)}
              className={clsx(
                buttonBase,
                "bg-amber-100 text-amber-900 hover:bg-amber-200 dark:bg-amber-900/40 dark:text-amber-100",
              )}
              data-testid="account-edit"
            >
              {t("edit")}
            </button>
            <button
              type="button"
              disabled={loggingOut || saving}
              onClick={onLogout}
              className={clsx(
                buttonBase,
                "border border-stone-200 hover:bg-stone-50 dark:border-stone-700 dark:hover:bg-stone-800",
              )}
              data-testid="account-logout"
              data-destructive=""
            >
              {loggingOut ? t("processing") : t("logout")}
            </button>
          </div>
        ) : null}
      </div>
      {editing ? (
        <div className="mt-5 space-y-4">
          {nameConflict ? (
            <JournalConflict
              testId="account-name-conflict"
              onKeepMine={() => void saveName(nameField)}
              onUseLatest={() => {
                setNameConflict(false);
                setNameField(displayName ?? "");
                void journalDrop(nameKey);
              }}
            />
          ) : null}
          <label className="block space-y-1">
            <span className="text-sm font-medium">{t("displayName")}</span>
            <input
              value={nameField}
              maxLength={fieldLimits.displayName}
              onChange={(e) => setNameField(e.target.value)}
              placeholder={t("displayNamePlaceholder")}
              data-testid="account-name-field"
              className="w-full rounded-xl border border-stone-200 bg-white px-4 py-2.5 text-sm outline-none focus:border-amber-500 focus:ring-2 focus:ring-amber-200 dark:border-stone-700 dark:bg-stone-900"
            />
          </label>
          <div className="space-y-1">
            <span className="text-sm font-medium">{t("avatar")}</span>
            <div className="flex flex-wrap items-center gap-3">
              <button
                type="button"
                disabled={uploading}
                onClick={() => chooser.current?.click()}
                className={clsx(
                  buttonBase,
                  "flex items-center gap-2 border border-stone-200 hover:bg-stone-50 dark:border-stone-700 dark:hover:bg-stone-800",
                )}
                data-testid="account-upload"
              >
                {uploading ? <Loader2 className="h-4 w-4 animate-spin" aria-hidden="true" /> : null}
                {uploading ? t("uploading") : t("uploadButton")}
              </button>
              <span className="text-xs text-stone-500">{t("uploadHint")}</span>
            </div>
            <input
              ref={chooser}
              type="file"
              accept="image/*"
              aria-label={t("avatarFileLabel")}
              className="hidden"
              onChange={(e) => void onFile(e)}
              data-testid="account-file"
            />
          </div>
          <div className="flex justify-end gap-2">
            <button
              type="button"
              disabled={saving}
              onClick={() => {
                setNameField(displayName ?? "");
                setAvatarField(avatarPath ?? "");
                setNameConflict(false);
                setEditing(false);
                void journalDrop(nameKey);
              }}
              className={clsx(buttonBase, "border border-stone-200 dark:border-stone-700")}
            >
              {t("cancel")}
            </button>
            <button
              type="button"
              disabled={saving || uploading}
              onClick={() => void save()}
              className={clsx(buttonBase, BUTTON_TONES.primary)}
              data-testid="account-save"
            >
              {saving ? t("saving") : t("save")}
            </button>
          </div>
        </div>
      ) : null}
    </section>
  );
}
