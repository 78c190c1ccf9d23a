// Lists of tasks grouped in sections, with each row's quick actions. Owns no data and calls no
// service: every action goes to a handler of the page.
import { useId, useState, type ReactNode } from "react";
import clsx from "clsx";
import { ChevronRight, ListTodo, Loader2, Plus, Wand2 } from "lucide-react";
import { useNavigate } from "react-router";
import { FOCUS_HEADING_ATTRIBUTE } from "@/components/focus/place";
import { useTranslations } from "use-intl";
import { TimelineRow, type TimelineRowHandlers } from "./TimelineRow";
import "./timeline.css";
import type { TimelineOverlay, TimelineSectionData } from "./types";
import { layerTrigger } from "@/components/layer";

export interface TimelineSectionProps extends TimelineRowHandlers {
  sections: TimelineSectionData[];
  loading?: boolean;
  showOptimizeButton?: boolean;
  emptyTitle?: string;
  emptyDescription?: string;
  interactionOverlay?: TimelineOverlay | null;
  interactionOverlayScope?: "all" | "tasks";
  renderSectionFooter?: (section: TimelineSectionData) => ReactNode;
  onOptimize?: () => void;
  onOpenTextMode?: () => void;
  onAddTask?: () => void;
}

function Skeleton() {
  return (
    <ul className="space-y-2" data-testid="timeline-skeleton" aria-hidden>
      {[0, 1, 2].map((i) => (
        <li
          key={i}
          className="flex animate-pulse items-center gap-3 rounded-2xl border border-stone-100 bg-white px-3 py-4 dark:border-stone-800 dark:bg-stone-900"
        >
          <span className="h-3 w-10 rounded bg-stone-200 dark:bg-stone-700" />
          <span className="h-3 flex-1 rounded bg-stone-200 dark:bg-stone-700" />
        </li>
      ))}
    </ul>
  );
}

function BusyPanel({ overlay }: { overlay: TimelineOverlay }) {
  return (
    <div
      role="status"
      aria-live="polite"
      className="absolute inset-0 z-20 flex flex-col items-center justify-center gap-2 rounded-2xl bg-white/80 p-6 text-center backdrop-blur-sm dark:bg-stone-950/80"
    >
      <Loader2 className="h-6 w-6 animate-spin text-amber-500" />
      <p className="text-sm font-semibold">{overlay.title}</p>
      {overlay.description ? <p className="max-w-sm text-xs text-stone-500">{overlay.description}</p> : null}
    </div>
  );
}

const headerButton =
  "inline-flex items-center gap-1.5 rounded-full border border-stone-200 px-3 py-1.5 text-xs font-medium text-stone-600 hover:border-amber-300 hover:text-amber-700 dark:border-stone-700 dark:text-stone-300";

interface SectionBlockProps extends TimelineRowHandlers {
  section: TimelineSectionData;
  first: boolean;
  showOptimizeButton: boolean;
  covered: TimelineOverlay | null;
  renderSectionFooter?: (section: TimelineSectionData) => ReactNode;
  onOptimize?: () => void;
  onOpenTextMode?: () => void;
  onAddTask?: () => void;
  openTask: (href: string) => void;
}

function SectionBlock({
  section,
  first,
  showOptimizeButton,
  covered,
  renderSectionFooter,
  onOptimize,
  onOpenTextMode,
  onAddTask,
  openTask,
  ...rowHandlers
}: SectionBlockProps) {
  const t = useTranslations("TimelineSection");
  const headingId = useId();
  const collapsible = section.is_collapsed;
  // The open state starts from the first value the section came with.
  const [open, setOpen] = useState(!section.is_collapsed);
  const showOptimize = first && showOptimizeButton;
  const textMode = first ? onOpenTextMode : undefined;
  const addTask = first && showOptimize ? onAddTask : undefined;

  return (
    <section className="space-y-3" data-testid="timeline-section" data-section={section.date}>
      {collapsible ? (
        <button
          type="button"
          id={headingId}
          aria-expanded={open}
          onClick={() => setOpen((v) => !v)}
          className="flex items-center gap-1.5 text-base font-semibold text-stone-700 dark:text-stone-200"
        >
          <ChevronRight className={clsx("h-4 w-4 transition-transform", open && "rotate-90")} aria-hidden />
          <span>
            {section.title}
            {" (" + section.task_count + ")"}
          </span>
        </button>
      ) : (
        <div className="flex flex-wrap items-center justify-between gap-2">
          <h2
            id={headingId}
            tabIndex={-1}
            className="text-base font-semibold text-stone-800 outline-none dark:text-stone-100"
          >
            {section.title}
          </h2>
          <div className="flex flex-wrap items-center gap-2">
            {textMode ? (
              <button type="button" className={headerButton} onClick={textMode}>
                <ListTodo className="h-3.5 w-3.5" />
                {t("actions.openTextMode")}
              </button>
            ) : null}
            {addTask ? (
              <button type="button" className={headerButton} onClick={addTask} data-testid="timeline-add-task">
                <Plus className="h-3.5 w-3.5" />
                {t("actions.addTask")}
              </button>
            ) : null}
            {showOptimize ? (
              <button
                type="button"
                className={headerButton}
                onClick={onOptimize}
                data-testid="timeline-optimize"
                {...layerTrigger("arrange")}
              >
                <Wand2 className="h-3.5 w-3.5" />
                {t("actions.optimize")}
              </button>
            ) : null}
          </div>
        </div>
      )}
      {open ? (
        <div
          className={clsx("relative", covered && "min-h-[8rem]")}
          aria-busy={covered ? true : undefined}
          // The last row gone, the focus goes to the section's heading.
          {...{ [FOCUS_HEADING_ATTRIBUTE]: headingId }}
        >
          {section.tasks.length > 0 ? (
            <ul className="space-y-2">
              {section.tasks.map((task) => (
                <TimelineRow key={task.id} task={task} busy={covered !== null} openTask={openTask} {...rowHandlers} />
              ))}
            </ul>
          ) : (
            <p className="rounded-2xl border border-dashed border-stone-200 px-4 py-6 text-center text-sm text-stone-500 dark:border-stone-700 dark:text-stone-400">
              {t("empty.taskSection")}
            </p>
          )}
          {covered ? <BusyPanel overlay={covered} /> : null}
          {renderSectionFooter ? renderSectionFooter(section) : null}
        </div>
      ) : null}
    </section>
  );
}

export function TimelineSection({
  sections,
  loading = false,
  showOptimizeButton = true,
  emptyTitle,
  emptyDescription,
  interactionOverlay,
  interactionOverlayScope = "all",
  renderSectionFooter,
  onOptimize,
  onOpenTextMode,
  onAddTask,
  ...rowHandlers
}: TimelineSectionProps) {
  const t = useTranslations("TimelineSection");
  const navigate = useNavigate();
  if (loading) return <Skeleton />;
  if (sections.length === 0) {
    return (
      <div
        className="rounded-2xl border border-dashed border-stone-200 px-6 py-10 text-center dark:border-stone-700"
        data-testid="timeline-empty"
      >
        <p className="font-semibold">{emptyTitle ?? t("empty.title")}</p>
        <p className="mt-1 text-sm text-stone-500">{emptyDescription ?? t("empty.description")}</p>
      </div>
    );
  }
  const overlay = interactionOverlay ?? null;
  return (
    <div className="relative space-y-6" data-testid="timeline">
      {sections.map((section, i) => (
        <SectionBlock
          // The date is a section's identity; the position keeps two undated sections apart.
          key={`${i}:${section.date}`}
          section={section}
          first={i === 0}
          showOptimizeButton={showOptimizeButton}
          covered={overlay && interactionOverlayScope === "tasks" ? overlay : null}
          renderSectionFooter={renderSectionFooter}
          onOptimize={onOptimize}
          onOpenTextMode={onOpenTextMode}
          onAddTask={onAddTask}
          openTask={navigate}
          {...rowHandlers}
        />
      ))}
      {overlay && interactionOverlayScope === "all" ? <BusyPanel overlay={overlay} /> : null}
    </div>
  );
}
