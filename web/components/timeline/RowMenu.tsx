// The "more" pop-over of a task row: task actions, snooze lengths, and a delete that asks first.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import clsx from "clsx";
import { MoreHorizontal } from "lucide-react";
import { useTranslations } from "use-intl";
import type { TimelineTaskItem } from "./types";
import { placeMenu, visibleBottomEdge, type MenuPlacement } from "./menuPlacement";

export const SNOOZE_CHOICES = [
  { minutes: 30, key: "snooze30Minutes" },
  { minutes: 60, key: "snooze1Hour" },
  { minutes: 180, key: "snooze3Hours" },
  { minutes: 1440, key: "snoozeTomorrow" },
] as const;

export interface RowMenuHandlers {
  onEdit?: () => void;
  onToggleMustDoToday?: () => Promise<void>;
  onMarkInProgress?: () => Promise<void>;
  onComplete?: () => Promise<void>;
  onSnooze?: (minutes: number) => Promise<void>;
  onDelete?: () => Promise<void>;
}

export function hasRowMenu(h: RowMenuHandlers): boolean {
  return Boolean(h.onEdit || h.onToggleMustDoToday || h.onMarkInProgress || h.onComplete || h.onSnooze || h.onDelete);
}

const itemClass =
  "flex w-full items-center rounded-lg px-3 py-2 text-left text-sm hover:bg-amber-50 disabled:cursor-not-allowed disabled:opacity-50 dark:hover:bg-stone-800";
const headingClass = "px-3 pb-1 pt-2 text-xs font-medium uppercase tracking-wide text-stone-500";

export function RowMenu({
  task,
  pending,
  handlers,
}: {
  task: TimelineTaskItem;
  pending: boolean;
  handlers: RowMenuHandlers;
}) {
  const t = useTranslations("TimelineSection");
  const [open, setOpen] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const [placement, setPlacement] = useState<MenuPlacement | null>(null);

  const close = () => {
    setOpen(false);
    setConfirming(false);
  };

  useEffect(() => {
    if (!open) return;
    const onPointer = (e: MouseEvent) => {
      if (root.current && !root.current.contains(e.target as Node)) close();
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") close();
    };
    document.addEventListener("mousedown", onPointer);
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("mousedown", onPointer);
      document.removeEventListener("keydown", onKey);
    };
  }, [open]);

  // Measured before paint, so a menu near the window's foot opens above its button instead of past the edge.
  useLayoutEffect(() => {
    if (!open || !root.current || !menu.current) {
      setPlacement(null);
      return;
    }
    const anchor = root.current.getBoundingClientRect();
    setPlacement(placeMenu(anchor, menu.current.scrollHeight, 0, visibleBottomEdge(document, window)));
  }, [open, confirming]);

  const { onEdit, onToggleMustDoToday, onMarkInProgress, onComplete, onSnooze, onDelete } = handlers;
  const showTaskSection = Boolean(onEdit || onToggleMustDoToday || onMarkInProgress || onComplete);
  const canMarkInProgress = onMarkInProgress && task.status !== "in_progress" && task.status !== "ai_running";
  const canComplete = onComplete && task.task_type !== "checkin";

  return (
    <div ref={root} className="relative" onClick={(e) => e.stopPropagation()}>
      <button
        type="button"
        title={t("menu.moreActions")}
        aria-label={t("menu.moreActions")}
        aria-haspopup="menu"
        aria-expanded={open}
        disabled={pending}
        data-testid="row-menu-button"
        onClick={() => (open ? close() : setOpen(true))}
        className="rounded-full p-1.5 text-stone-500 hover:bg-stone-100 disabled:opacity-40 dark:hover:bg-stone-800"
      >
        <MoreHorizontal className="h-4 w-4" />
      </button>
      {open ? (
        <div
          ref={menu}
          role="menu"
          data-testid="row-menu"
          data-side={placement?.side ?? "below"}
          style={placement ? { maxHeight: placement.maxHeight } : undefined}
          className={clsx(
            "absolute right-0 z-50 w-56 overflow-y-auto rounded-xl border border-stone-200 bg-white p-1 shadow-lg dark:border-stone-700 dark:bg-stone-900",
            placement?.side === "above" ? "bottom-full mb-1" : "top-full mt-1",
          )}
        >
          {confirming ? (
            <div className="space-y-2 p-2">
              <p className="text-sm font-semibold">{t("confirmDelete.title")}</p>
              <p className="text-xs text-stone-500">{t("confirmDelete.description")}</p>
              <div className="flex justify-end gap-2 pt-1">
                <button
                  type="button"
                  disabled={pending}
                  onClick={() => setConfirming(false)}
                  className="rounded-lg px-3 py-1.5 text-sm hover:bg-stone-100 disabled:opacity-50 dark:hover:bg-stone-800"
                >
                  {t("confirmDelete.cancel")}
                </button>
                <button
                  type="button"
                  disabled={pending}
                  data-testid="row-delete-confirm"
                  onClick={async () => {
                    await onDelete?.();
                    close();
                  }}
                  className="rounded-lg bg-red-600 px-3 py-1.5 text-sm font-medium text-white hover:bg-red-700 disabled:opacity-60"
                >
                  {pending ? t("confirmDelete.pending") : t("confirmDelete.confirm")}
                </button>
              </div>
            </div>
          ) : (
            <>
              {showTaskSection ? (
                <div role="group" aria-label={t("menu.taskSection")}>
                  <div className={headingClass}>{t("menu.taskSection")}</div>
                  {onEdit ? (
                    <button
                      type="button"
                      role="menuitem"
                      className={itemClass}
                      onClick={() => {
                        if (pending) return;
                        onEdit();
                        close();
                      }}
                    >
                      {t("actions.editTask")}
                    </button>
                  ) : null}
                  {onToggleMustDoToday ? (
                    <button
                      type="button"
                      role="menuitem"
                      className={itemClass}
                      disabled={pending}
                      onClick={async () => {
                        await onToggleMustDoToday();
                        close();
                      }}
                    >
                      {task.must_do_today ? t("actions.unsetMustDoToday") : t("actions.setMustDoToday")}
                    </button>
                  ) : null}
                  {canMarkInProgress ? (
                    <button
                      type="button"
                      role="menuitem"
                      className={itemClass}
                      disabled={pending}
                      onClick={() => void onMarkInProgress()}
                    >
                      {t("actions.markInProgress")}
                    </button>
                  ) : null}
                  {canComplete ? (
                    <button
                      type="button"
                      role="menuitem"
                      data-testid="row-complete"
                      className={itemClass}
                      disabled={pending}
                      onClick={() => void onComplete()}
                    >
                      {t("actions.completeTask")}
                    </button>
                  ) : null}
                </div>
              ) : null}
              {onSnooze ? (
                <div
                  role="group"
                  aria-label={t("menu.snoozeSection")}
                  className={clsx(showTaskSection && "mt-1 border-t border-stone-100 dark:border-stone-800")}
                >
                  <div className={headingClass}>{t("menu.snoozeSection")}</div>
                  {SNOOZE_CHOICES.map((c) => (
                    <button
                      key={c.minutes}
                      type="button"
                      role="menuitem"
                      className={itemClass}
                      disabled={pending}
                      onClick={() => void onSnooze(c.minutes)}
                    >
                      {t(`actions.${c.key}`)}
                    </button>
                  ))}
                </div>
              ) : null}
              {onDelete ? (
                <div className="mt-1 border-t border-stone-100 pt-1 dark:border-stone-800">
                  <button
                    type="button"
                    role="menuitem"
                    data-testid="row-delete"
                    className={clsx(itemClass, "text-red-600")}
                    disabled={pending}
                    onClick={() => setConfirming(true)}
                  >
                    {t("actions.deleteTask")}
                  </button>
                </div>
              ) : null}
            </>
          )}
        </div>
      ) : null}
    </div>
  );
}
