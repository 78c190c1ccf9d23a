import { readFileSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { fireEvent, render } from "@testing-library/react";
import type { ReactElement } from "react";
import { installNativeRuntime, removeNativeRuntime } from "../helpers/nativeRuntime";
import Markdown from "@/components/chat/Markdown";
import { AttachmentPreviewCard } from "@/components/attachments/AttachmentPreviewCard";

// The desktop shell's own opener script: it takes a click on a link that opens a new window before
// the page does. Loaded once, as the shell loads it once per document.
const openerScript = readFileSync(
  resolve(dirname(fileURLToPath(import.meta.url)), "../../../../framework/scripts/opener.js"),
  "utf8",
);

describe("one click on an outside link in the desktop shell", () => {
  let invoke: ReturnType<typeof installNativeRuntime>["invoke"];
  beforeAll(() => {
    invoke = installNativeRuntime().invoke;
    new Function(openerScript)();
  });
  afterAll(() => removeNativeRuntime());

  const cases: [string, ReactElement, string, string][] = [
    [
      "an assistant reply",
      <Markdown text={"See [the guide](https://example.org/guide)"} />,
      "a",
      "https://example.org/guide",
    ],
    [
      "an attachment card",
      <AttachmentPreviewCard
        attachment={{ filename: "notes.docx", status: "ready" }}
        overrideUrl="https://files.example.org/notes.docx"
      />,
      'a[aria-label="Open notes.docx in a new tab"]',
      "https://files.example.org/notes.docx",
    ],
  ];
  it.each(cases)("in %s opens it once", (_name, element, selector, url) => {
    invoke.mockClear();
    const { container, unmount } = render(element);
    const link = container.querySelector(selector);
    expect(link).not.toBeNull();
    const event = new MouseEvent("click", { bubbles: true, cancelable: true, button: 0 });
    fireEvent(link!, event);
    const opened = invoke.mock.calls.filter(([cmd]) => cmd === "plugin:opener|open_url");
    expect(opened).toEqual([["plugin:opener|open_url", { url, with: undefined }]]);
    expect(event.defaultPrevented).toBe(true);
    unmount();
  });
});
