// The companion feed in the person's language. The feed's rules name the entries they rebuild from
// a stored session, and the records' types, with fixed words that the hiding and de-duplication
// rules also match; the page shows those words through the catalogs, and so the contents the pages
// stored with the session's events. Words the service wrote are shown as they came.
import { useTranslations } from "use-intl";
import { RECORD_LABELS, RECORD_TYPES } from "./feed";
import { readStoredContent } from "./storedContents";

// The feed's fixed words with their catalog keys under "CompanionPage".
export const FEED_WORD_KEYS: Readonly<Record<string, string>> = {
  语音片段: "feed.transcript",
  用户输入: "feed.userInput",
  陪伴回应: "feed.reply",
  分心捕捉: "feed.distraction",
  备注: "feed.note",
  最终摘要: "feed.finalSummary",
  无附加内容: "feed.noContent",
  画面采样: "feed.frameSample",
  状态: "feed.status",
  ...Object.fromEntries(RECORD_TYPES.map((type) => [RECORD_LABELS[type], `recordTypes.${type}`])),
};

export function useFeedText() {
  const t = useTranslations("CompanionPage");
  const shown = (text: string) => {
    const key = FEED_WORD_KEYS[text];
    return key ? t(key) : text;
  };
  const content = (text: string) => {
    const stored = readStoredContent(text);
    return stored ? t(stored.key, stored.values) : shown(text);
  };
  return { t, title: shown, content };
}
