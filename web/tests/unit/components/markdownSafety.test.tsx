import { describe, expect, it, vi } from "vitest";
import { fireEvent, render } from "@testing-library/react";
import { installNativeRuntime, removeNativeRuntime } from "../helpers/nativeRuntime";
import Markdown from "@/components/chat/Markdown";
import { safeMarkdownUrl } from "@/components/chat/markdownSafety";

describe("markdown address allow-list", () => {
  it.each([
    ["https://example.com/a?b#c", "https://example.com/a?b#c"],
    ["HTTP://x", "HTTP://x"],
    ["mailto:a@b.c", "mailto:a@b.c"],
    ["xmpp:a@b", "xmpp:a@b"],
    ["ircs://irc.example", "ircs://irc.example"],
    ["/relative/path", "/relative/path"],
    ["docs/page?x=a:b", "docs/page?x=a:b"],
    ["#anchor", "#anchor"],
    ["javascript:alert(1)", ""],
    ["JaVaScRiPt:alert(1)", ""],
    ["data:text/html;base64,PHNjcmlwdD4=", ""],
    ["vbscript:msgbox", ""],
    ["file:///etc/passwd", ""],
    ["norvanta-app://localhost/today", ""],
  ])("%s", (url, kept) => {
    expect(safeMarkdownUrl(url)).toBe(kept);
  });
});

describe("rendered markdown is inert", () => {
  it.each([
    ["raw script tag", "Hi <script>window.__pwned = 1</script> there"],
    ["image with an error handler", '<img src="x" onerror="window.__pwned = 1">'],
    ["javascript link", "[click](javascript:window.__pwned=1)"],
    ["data link", "[open](data:text/html,<script>alert(1)</script>)"],
    ["data image", "![pic](data:image/svg+xml,<svg onload=alert(1)>)"],
    ["autolinked javascript", "<javascript:alert(1)>"],
  ])("%s", (_, text) => {
    const { container } = render(<Markdown text={text} />);
    expect(container.querySelector("script")).toBeNull();
    for (const el of Array.from(container.querySelectorAll("*"))) {
      for (const attr of Array.from(el.attributes)) {
        expect(attr.name.startsWith("on")).toBe(false);
        expect(attr.value).not.toMatch(/^\s*(javascript|data):/i);
      }
    }
    expect((window as { __pwned?: number }).__pwned).toBeUndefined();
  });

  it("shows raw HTML as its text", () => {
    const { container } = render(<Markdown text={"a <b>bold</b> <script>x()</script>"} />);
    expect(container.textContent).toContain("<b>bold</b>");
    expect(container.textContent).toContain("<script>x()</script>");
    expect(container.querySelector("b")).toBeNull();
  });

  it("renders tables, strikethrough, task lists and hard line breaks", () => {
    const { container } = render(
      <Markdown text={"| a | b |\n|---|---|\n| 1 | 2 |\n\n~~old~~\n\n- [x] done\n\nline one\nline two"} />,
    );
    expect(container.querySelector("table td")?.textContent).toBe("1");
    expect(container.querySelector("del")?.textContent).toBe("old");
    expect(container.querySelector('input[type="checkbox"]')).not.toBeNull();
    expect(container.querySelectorAll("br").length).toBeGreaterThan(0);
  });

  it("keeps allowed links and opens them outside the app", () => {
    const { container } = render(<Markdown text={"[site](https://example.com) and https://auto.example"} />);
    const links = Array.from(container.querySelectorAll("a"));
    expect(links.map((a) => a.getAttribute("href"))).toEqual(["https://example.com", "https://auto.example"]);
    expect(
      links.every((a) => a.getAttribute("rel") === "noopener noreferrer" && a.getAttribute("target") === "_blank"),
    ).toBe(true);
  });
});

describe("links in the desktop shell", () => {
  it("open through the shell's opener instead of navigating the window", () => {
    installNativeRuntime();
    const openUrl = vi.fn(async () => {});
    (window as unknown as { __NORVANTA__: Record<string, unknown> }).__NORVANTA__.opener = { openUrl };
    try {
      const { container } = render(<Markdown text={"[site](https://example.com/x)"} />);
      const link = container.querySelector("a")!;
      const event = new MouseEvent("click", { bubbles: true, cancelable: true });
      fireEvent(link, event);
      expect(openUrl).toHaveBeenCalledWith("https://example.com/x");
      expect(event.defaultPrevented).toBe(true);
    } finally {
      removeNativeRuntime();
    }
  });
});
