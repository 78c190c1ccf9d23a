import { useTranslations } from "use-intl";
import { getLocalProcessStatusMeta } from "./localProcess";

/** The process status badge in the page's language. */
export function useProcessStatusMeta() {
  const t = useTranslations("LocalRuntime");
  const labels = {
    running: t("processStatus.running"),
    terminating: t("processStatus.terminating"),
    completed: t("processStatus.completed"),
    timedOut: t("processStatus.timedOut"),
    terminated: t("processStatus.terminated"),
    failed: t("processStatus.failed"),
    idle: t("processStatus.idle"),
  };
  return (status: string | null | undefined) => getLocalProcessStatusMeta(status, labels);
}
