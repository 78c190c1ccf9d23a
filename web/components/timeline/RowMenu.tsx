// The "more" pop-over of a task row: task actions, snooze lengths, and a delete that asks first.
import { useState } from "react";
import clsx from "clsx";
import { MoreHorizontal } from "lucide-react";
import { useTranslations } from "use-intl";
import type { TimelineTaskItem } from "./types";
import { MenuGroup, MenuItem, MenuLabel, MenuLayer, MenuSeparator } from "@/components/layer";
import { visibleBottomEdge } from "./menuPlacement";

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
  "flex w-full cursor-default items-center rounded-lg px-3 py-2 text-left text-sm outline-none data-[disabled]:cursor-not-allowed data-[disabled]:opacity-50 data-[highlighted]:bg-amber-50 dark:data-[highlighted]:bg-stone-800";
const headingClass = "px-3 pb-1 pt-2 text-xs font-medium uppercase tracking-wide text-stone-600 dark:text-stone-400";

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
  // Room kept at the window's foot for a bar fixed there, measured when the menu opens.
  const [footRoom, setFootRoom] = useState(0);

  const onOpenChange = (next: boolean) => {
    if (next) setFootRoom(Math.max(0, window.innerHeight - visibleBottomEdge(document, window)));
    else setConfirming(false);
    setOpen(next);
  };
  const close = () => onOpenChange(false);

  const { onEdit, onToggleMustDoToday, onMarkInProgress, onComplete, onSnooze, onDelete } = handlers;
  const showTaskSection = Boolean(onEdit || onToggleMustDoToday || onMarkInProgress || onComplete);
  const canMarkInProgress = onMarkInProgress && task.status !== "in_progress" && task.status !== "ai_running";
  const canComplete = onComplete && task.task_type !== "checkin";

  return (
    <div className="relative" onClick={(e) => e.stopPropagation()}>
      <MenuLayer
        layer="row-menu"
        open={open}
        onOpenChange={onOpenChange}
        label={t("menu.moreActions")}
        testId="row-menu"
        collisionPadding={{ top: 8, bottom: footRoom + 8 }}
        className="z-50 max-h-[var(--radix-dropdown-menu-content-available-height)] w-56 overflow-y-auto rounded-xl border border-stone-200 bg-white p-1 shadow-lg outline-none dark:border-stone-700 dark:bg-stone-900"
        trigger={
          <button
            type="button"
            title={t("menu.moreActions")}
            aria-label={t("menu.moreActions")}
            disabled={pending}
            data-testid="row-menu-button"
            className="rounded-full p-1.5 text-stone-500 hover:bg-stone-100 disabled:opacity-40 dark:hover:bg-stone-800"
          >
            <MoreHorizontal className="h-4 w-4" />
          </button>
        }
      >
        {confirming ? (
          <div className="space-y-2 p-2">
            <p className="text-sm font-semibold">{t("confirmDelete.title")}</p>
            <p className="text-xs text-stone-600 dark:text-stone-400">{t("confirmDelete.description")}</p>
            <div className="flex justify-end gap-2 pt-1">
              <MenuItem
                disabled={pending}
                onSelect={(e) => {
                  e.preventDefault();
                  setConfirming(false);
                }}
                className="cursor-default rounded-lg px-3 py-1.5 text-sm outline-none data-[disabled]:opacity-50 data-[highlighted]:bg-stone-100 dark:data-[highlighted]:bg-stone-800"
              >
                {t("confirmDelete.cancel")}
              </MenuItem>
              <MenuItem
                disabled={pending}
                data-testid="row-delete-confirm"
                onSelect={(e) => {
                  e.preventDefault();
                  void (async () => {
                    await onDelete?.();
                    close();
                  })();
                }}
                className="cursor-default rounded-lg bg-red-700 px-3 py-1.5 text-sm font-medium text-white outline-none data-[disabled]:opacity-60 data-[highlighted]:bg-red-800"
              >
                {pending ? t("confirmDelete.pending") : t("confirmDelete.confirm")}
              </MenuItem>
            </div>
          </div>
        ) : (
          <>
            {showTaskSection ? (
              <MenuGroup aria-label={t("menu.taskSection")}>
                <MenuLabel className={headingClass}>{t("menu.taskSection")}</MenuLabel>
                {onEdit ? (
                  <MenuItem
                    className={itemClass}
                    onSelect={() => {
                      if (!pending) onEdit();
                    }}
                  >
                    {t("actions.editTask")}
                  </MenuItem>
                ) : null}
                {onToggleMustDoToday ? (
                  <MenuItem
                    className={itemClass}
                    disabled={pending}
                    onSelect={(e) => {
                      e.preventDefault();
                      void onToggleMustDoToday().then(close);
                    }}
                  >
                    {task.must_do_today ? t("actions.unsetMustDoToday") : t("actions.setMustDoToday")}
                  </MenuItem>
                ) : null}
                {canMarkInProgress ? (
                  <MenuItem
                    className={itemClass}
                    disabled={pending}
                    onSelect={(e) => {
                      e.preventDefault();
                      void onMarkInProgress();
                    }}
                  >
                    {t("actions.markInProgress")}
                  </MenuItem>
                ) : null}
                {canComplete ? (
                  <MenuItem
                    data-testid="row-complete"
                    className={itemClass}
                    disabled={pending}
                    onSelect={(e) => {
                      e.preventDefault();
                      void onComplete();
                    }}
                  >
                    {t("actions.completeTask")}
                  </MenuItem>
                ) : null}
              </MenuGroup>
            ) : null}
            {onSnooze ? (
              <>
                {showTaskSection ? (
                  <MenuSeparator className="my-1 border-t border-stone-100 dark:border-stone-800" />
                ) : null}
                <MenuGroup aria-label={t("menu.snoozeSection")}>
                  <MenuLabel className={headingClass}>{t("menu.snoozeSection")}</MenuLabel>
                  {SNOOZE_CHOICES.map((c) => (
                    <MenuItem
                      key={c.minutes}
                      className={itemClass}
                      disabled={pending}
                      onSelect={(e) => {
                        e.preventDefault();
                        void onSnooze(c.minutes);
                      }}
                    >
                      {t(`actions.${c.key}`)}
                    </MenuItem>
                  ))}
                </MenuGroup>
              </>
            ) : null}
            {onDelete ? (
              <>
                <MenuSeparator className="my-1 border-t border-stone-100 dark:border-stone-800" />
                <MenuItem
                  data-testid="row-delete"
                  className={clsx(itemClass, "text-red-700 dark:text-red-400")}
                  disabled={pending}
                  onSelect={(e) => {
                    e.preventDefault();
                    setConfirming(true);
                  }}
                >
                  {t("actions.deleteTask")}
                </MenuItem>
              </>
            ) : null}
          </>
        )}
      </MenuLayer>
    </div>
  );
}
