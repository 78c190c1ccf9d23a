import { describe, expect, it } from "vitest";
import { renderHook } from "@testing-library/react";
import { STORED_CONTENT, readStoredContent, startedContent } from "@/components/companion/storedContents";
import { useFeedText } from "@/components/companion/useFeedText";
import { variantHistoryEntry } from "@/pages/companion-bak/variantRules";
import { English } from "./helpers/intl";

describe("the contents the companion pages store with the session", () => {
  it.each([
    [startedContent(null), { key: "notices.started" }],
    [startedContent("tsk_9 x"), { key: "feed.startedFromTask", values: { id: "tsk_9 x" } }],
    [STORED_CONTENT.cameraOff, { key: "feed.cameraOff" }],
    [STORED_CONTENT.switchedRecordOnly, { key: "variant.switchedRecordOnly" }],
    ["陪伴模式从 Today 任务  启动", null],
    ["陪伴模式启动。", null],
    ["something the service wrote", null],
  ])("%j reads as %j", (content, expected) => {
    expect(readStoredContent(content)).toEqual(expected);
  });

  it("keep the words the service and the review page read", () => {
    expect(startedContent("t1")).toBe("陪伴模式从 Today 任务 t1 启动");
    expect(startedContent(undefined)).toBe("陪伴模式启动");
  });

  it("read in the person's language when a restored feed shows them", () => {
    const { result } = renderHook(() => useFeedText(), { wrapper: English });
    const contents = [...Object.values(STORED_CONTENT), startedContent("t1")].map(
      (content) => variantHistoryEntry({ event_type: "status", content, created_at: "2026-12-14T10:00:00Z" }).content,
    );
    const shown = contents.map(result.current.content);
    expect(shown.filter((text) => /[\u3400-\u9fff]/.test(text))).toEqual([]);
    expect(shown).toContain("Companion mode started from the Today task t1");
  });
});
