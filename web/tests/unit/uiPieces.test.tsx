import { describe, expect, it } from "vitest";
import { render, screen } from "@testing-library/react";
import colors from "tailwindcss/colors";
import { Button, PrimaryButton } from "@/components/ui/Button";
import { Field } from "@/components/ui/Field";
import { ProgressBar } from "@/components/ui/ProgressBar";

// WCAG contrast of two "#rrggbb" colours.
function contrast(a: string, b: string): number {
  const luminance = (hex: string) => {
    const [r, g, bl] = [1, 3, 5].map((i) => {
      const c = parseInt(hex.slice(i, i + 2), 16) / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

// The colour a Tailwind class such as "hover:bg-amber-600" names.
function colourOf(classes: string[], prefix: string): string {
  const cls = classes.find((c) => c.startsWith(prefix) && /-\d+$/.test(c));
  if (!cls) throw new Error(`no ${prefix} class in ${classes.join(" ")}`);
  const [name, shade] = cls.slice(prefix.length).split("-");
  return (colors as unknown as Record<string, Record<string, string>>)[name][shade];
}

describe("buttons", () => {
  it.each([
    ["Button", <Button key="b">Save</Button>],
    ["PrimaryButton", <PrimaryButton key="p">Save</PrimaryButton>],
  ])("%s keeps the amber theme colour and reads at 4.5:1 or better, also on hover", (_name, element) => {
    render(element);
    const classes = screen.getByRole("button", { name: "Save" }).className.split(/\s+/);
    const text = colourOf(classes, "text-");
    expect(colourOf(classes, "bg-")).toBe(colors.amber[500]);
    expect(contrast(colourOf(classes, "bg-"), text)).toBeGreaterThanOrEqual(4.5);
    expect(contrast(colourOf(classes, "hover:bg-"), text)).toBeGreaterThanOrEqual(4.5);
  });

  it("names a button that shows only an icon", () => {
    render(
      <Button label="Send" type="submit">
        <svg aria-hidden="true" />
      </Button>,
    );
    expect(screen.getByRole("button", { name: "Send" })).toHaveProperty("type", "submit");
  });
});

describe("field", () => {
  it("is named by its label, and an error marks it invalid and describes it", () => {
    const { rerender } = render(<Field id="email" label="Email" />);
    const input = screen.getByRole("textbox", { name: "Email" });
    expect(input.getAttribute("aria-invalid")).toBeNull();
    expect(input.getAttribute("aria-describedby")).toBeNull();

    rerender(<Field id="email" label="Email" error="Enter an email address" />);
    expect(input.getAttribute("aria-invalid")).toBe("true");
    expect(document.getElementById(input.getAttribute("aria-describedby")!)?.textContent).toBe(
      "Enter an email address",
    );
  });
});

describe("progress bar", () => {
  it.each([
    // total, current, filled segments, reported value
    [7, 0, 0, 0],
    [7, 3, 3, 3],
    [7, 7, 7, 7],
    [7, 9, 7, 7],
    [4, -1, 0, 0],
    [0, 2, 0, 0],
  ])("%i segments at step %i: %i filled, value %i", (total, current, filled, value) => {
    render(<ProgressBar segmented max={total} value={current} label="Set-up" />);
    const bar = screen.getByRole("progressbar", { name: "Set-up" });
    expect(bar.getAttribute("aria-valuenow")).toBe(String(value));
    expect(bar.getAttribute("aria-valuemax")).toBe(String(Math.max(0, total)));
    expect(bar.querySelectorAll(".bg-amber-500")).toHaveLength(filled);
  });
});
