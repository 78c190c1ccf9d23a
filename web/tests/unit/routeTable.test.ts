import { describe, expect, it } from "vitest";
import { ROUTES, exportFileFor, normalizeRoutePath, PLACEHOLDER_ID } from "@/app/routeTable";

describe("route table", () => {
  it("exports dynamic routes under the placeholder id", () => {
    const dynamic = ROUTES.filter((r) => r.path.includes(":")).map((r) => exportFileFor(r.exportPath));
    expect(dynamic).toEqual([
      `/task/${PLACEHOLDER_ID}/index.html`,
      `/journeys/${PLACEHOLDER_ID}/index.html`,
      `/review/companion/${PLACEHOLDER_ID}/index.html`,
    ]);
    expect(exportFileFor("/")).toBe("/index.html");
    expect(exportFileFor("/settings/local-runtime")).toBe("/settings/local-runtime/index.html");
  });

  it.each([
    ["/", "/"],
    ["/index.html", "/"],
    ["/today/", "/today"],
    ["/today/index.html", "/today"],
    ["/task/abc", "/task/abc"],
    ["//", "/"],
  ])("normalises %s to %s", (input, expected) => {
    expect(normalizeRoutePath(input)).toBe(expected);
  });
});
