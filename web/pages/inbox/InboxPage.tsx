// "/inbox": capture, the unprocessed items, one item's editor, turning items into tasks,
// organise-all with undo, and the journey hub on "?tab=journeys". The state lives in useInboxPage;
// this file draws it.
import { useState } from "react";
import { CircleHelp, Loader2, Plus, Wand2, X } from "lucide-react";
import { useTranslations } from "use-intl";
import { MainPageFrame } from "@/components/main-frame/MainPageFrame";
import { InboxTaskTabs } from "@/components/inbox-tabs/InboxTaskTabs";
import { JourneyDashboardSlot } from "@/components/page-slots/slots";
import {
  INBOX_LIST_PANEL,
  InboxDetailPanel,
  InboxFilterBar,
  InboxInputBar,
  InboxItemCard,
  InboxMobileDrawer,
  inboxFilterTab,
} from "./parts";
import { TabPanel } from "@/components/ui/Tabs";
import { Button } from "@/components/ui/Button";
import { PopoverLayer, layerTrigger } from "@/components/layer";
import { useInboxPage } from "./useInboxPage";

const FAB_IDS = { mobile: "aiFabMobile", desktop: "aiFabDesktop" };

export function InboxPage() {
  const t = useTranslations("InboxPage");
  const tInbox = useTranslations("Inbox");
  const [helpOpen, setHelpOpen] = useState(false);
  const {
    tab,
    items,
    count,
    loading,
    filter,
    shown,
    selected,
    selectedId,
    drawerOpen,
    closeDrawer,
    armed,
    arm,
    disarm,
    changeFilter,
    organizing,
    organize,
    undo,
    dismissUndo,
    undoing,
    runUndo,
    journeyCount,
    setJourneyCount,
    createTrigger,
    newJourney,
    capture,
    remove,
    makeTask,
    openItem,
    editorHandlers,
    assistant,
  } = useInboxPage();
  const header = (
    <header className="space-y-4">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <h1 className="text-2xl font-semibold tracking-tight" data-testid="page-title">
          {tInbox("taskTabs.inbox")}
        </h1>
        {tab === "inbox" ? (
          <div className="flex items-center gap-2">
            <PopoverLayer
              open={helpOpen}
              onOpenChange={setHelpOpen}
              layer="inbox-organise-help"
              label={t("organize.helpTitle")}
              sideOffset={6}
              className="z-50 max-w-xs space-y-1.5 rounded-2xl border border-stone-200 bg-white p-4 text-sm shadow-xl dark:border-stone-700 dark:bg-stone-900"
              trigger={
                <button
                  type="button"
                  aria-label={t("organize.helpAriaLabel")}
                  className="rounded-full p-1.5 text-stone-400 hover:text-stone-700"
                >
                  <CircleHelp className="h-5 w-5" />
                </button>
              }
            >
              <p className="font-semibold">{t("organize.helpTitle")}</p>
              <p className="text-stone-600 dark:text-stone-300">{t("organize.helpLine1")}</p>
              <p className="text-stone-600 dark:text-stone-300">{t("organize.helpLine2")}</p>
              <p className="text-stone-600 dark:text-stone-300">{t("organize.helpLine3")}</p>
              {armed ? <p className="font-medium text-amber-700">{t("organize.helpConfirming")}</p> : null}
            </PopoverLayer>
            {armed ? (
              <>
                <button type="button" onClick={disarm} className="rounded-full px-3 py-1.5 text-sm text-stone-500">
                  {t("common.cancel")}
                </button>
                <Button
                  type="button"
                  onClick={() => void organize()}
                  shape="pill"
                  className="px-4 py-1.5 text-sm"
                  data-testid="inbox-organize-confirm"
                >
                  {t("organize.confirm")}
                </Button>
              </>
            ) : (
              <button
                type="button"
                disabled={organizing}
                onClick={arm}
                className="inline-flex items-center gap-1.5 rounded-full border border-stone-200 bg-white px-4 py-1.5 text-sm font-medium hover:border-amber-300 disabled:opacity-60 dark:border-stone-700 dark:bg-stone-900"
                data-testid="inbox-organize"
              >
                {organizing ? <Loader2 className="h-4 w-4 animate-spin" /> : <Wand2 className="h-4 w-4" />}
                {organizing ? t("organize.loading") : t("organize.trigger")}
              </button>
            )}
          </div>
        ) : (
          <Button
            type="button"
            onClick={newJourney}
            {...layerTrigger("journey-create")}
            shape="pill"
            className="inline-flex items-center gap-1.5 px-4 py-1.5 text-sm"
          >
            <Plus className="h-4 w-4" /> {t("newJourney")}
          </Button>
        )}
      </div>
      <InboxTaskTabs active={tab} inboxCount={count} journeyCount={journeyCount} />
    </header>
  );

  return (
    <MainPageFrame
      activeKey="inbox"
      fabIds={FAB_IDS}
      adoptStoredLanguage={false}
      assistant={assistant}
      overlays={
        drawerOpen && selected ? (
          <InboxMobileDrawer item={selected} handlers={editorHandlers(selected)} onClose={closeDrawer} />
        ) : null
      }
    >
      {header}
      {tab === "journeys" ? (
        <div className="mt-6">
          <JourneyDashboardSlot createTrigger={createTrigger} onJourneyCountChange={setJourneyCount} />
        </div>
      ) : (
        <div className="mt-6 space-y-4">
          {undo && undo.affectedItemIds.length > 0 ? (
            <div
              className="flex items-center gap-3 rounded-2xl border border-emerald-200 bg-emerald-50 px-4 py-3 text-sm dark:border-emerald-800 dark:bg-emerald-950"
              role="status"
              data-testid="inbox-undo-banner"
            >
              <span className="flex-1">{t("organize.undoBanner", { count: undo.affectedItemIds.length })}</span>
              <button
                type="button"
                disabled={undoing}
                onClick={() => void runUndo()}
                className="rounded-full bg-white px-3 py-1 font-medium text-emerald-800 disabled:opacity-60 dark:bg-stone-900 dark:text-emerald-200"
                data-testid="inbox-undo"
              >
                {undoing ? t("organize.undoing") : t("organize.undo")}
              </button>
              <button
                type="button"
                onClick={dismissUndo}
                aria-label={t("common.close")}
                className="rounded-full p-1 text-emerald-700"
              >
                <X className="h-4 w-4" />
              </button>
            </div>
          ) : null}
          <InboxInputBar onSubmit={capture} />
          <InboxFilterBar value={filter} onChange={changeFilter} />
          <div className="grid gap-6 md:grid-cols-[minmax(0,1fr)_20rem]">
            <TabPanel id={INBOX_LIST_PANEL} labelledBy={inboxFilterTab(filter)} className="outline-none">
              {loading ? (
                <div className="flex items-center justify-center gap-2 py-12 text-sm text-stone-500" role="status">
                  <Loader2 className="h-5 w-5 animate-spin text-amber-500" /> {t("list.loading")}
                </div>
              ) : shown.length === 0 ? (
                <div
                  className="rounded-3xl border border-dashed border-stone-200 px-6 py-12 text-center text-sm text-stone-500 dark:border-stone-800"
                  data-testid="inbox-empty"
                >
                  <p>{t("list.emptyAll")}</p>
                  {items.length > 0 ? <p className="mt-1">{t("list.emptyFiltered")}</p> : null}
                </div>
              ) : (
                <>
                  <ul className="space-y-2" data-testid="inbox-list">
                    {shown.map((item) => (
                      <InboxItemCard
                        key={item.id}
                        item={item}
                        selected={item.id === selectedId}
                        onOpen={() => openItem(item)}
                        onMakeTask={() => void makeTask(item)}
                      />
                    ))}
                  </ul>
                  <p className="py-6 text-center text-xs text-stone-500">{t("list.bottomEnd")}</p>
                </>
              )}
            </TabPanel>
            <div className="hidden md:block">
              {selected ? (
                <InboxDetailPanel
                  item={selected}
                  handlers={editorHandlers(selected)}
                  onDelete={() => void remove(selected)}
                />
              ) : null}
            </div>
          </div>
        </div>
      )}
    </MainPageFrame>
  );
}
