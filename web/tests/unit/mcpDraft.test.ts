import { describe, expect, it } from "vitest";
import {
  buildInstallConfig,
  defaultInstallName,
  draftToolArguments,
  initialConfigValues,
  parseToolArguments,
  redactSecrets,
} from "@/pages/local-runtime/mcp/draft";
import type { McpConfigField } from "@/native/localAgentTypes";

const deep = (levels: number): Record<string, unknown> =>
  levels === 0 ? { type: "integer" } : { type: "object", properties: { a: deep(levels - 1) } };

describe("MCP argument drafting", () => {
  it.each<[string, unknown, unknown]>([
    ["no tool", null, {}],
    [
      "required keys only",
      { type: "object", properties: { q: { type: "string" }, n: { type: "integer" } }, required: ["q"] },
      { q: "" },
    ],
    [
      "all keys without required",
      {
        properties: {
          n: { type: "number" },
          b: { type: "boolean" },
          l: { type: "array", items: { type: "string" } },
          e: { type: "array" },
        },
      },
      { n: 0, b: false, l: [""], e: [] },
    ],
    [
      "default, then examples, then enum",
      {
        type: "object",
        properties: {
          d: { type: "string", default: "x", examples: ["y"] },
          e: { examples: ["y"], enum: ["z"] },
          f: { enum: ["z"] },
        },
      },
      { d: "x", e: "y", f: "z" },
    ],
    ["type list takes the first text", { type: "object", properties: { t: { type: [null, "integer"] } } }, { t: 0 }],
    ["property that is not a schema", { type: "object", properties: { p: true } }, { p: "" }],
    ["five levels down is a text", deep(5), { a: { a: { a: { a: { a: "" } } } } }],
    ["top level not an object", { type: "string" }, {}],
  ])("%s", (_name, schema, expected) => {
    const tool = schema === null ? null : { input_schema: schema };
    expect(JSON.parse(draftToolArguments(tool))).toEqual(expected);
  });

  it.each<[string, boolean, string | undefined]>([
    ["", true, undefined],
    ['{"a":1}', true, undefined],
    ["[1]", false, "notObject"],
    ["null", false, "notObject"],
    ["{oops", false, "json"],
  ])("arguments %j", (text, ok, kind) => {
    const r = parseToolArguments(text);
    expect(r.ok).toBe(ok);
    if (!r.ok) expect(r.kind).toBe(kind);
  });
});

describe("registry installer rules", () => {
  it.each([
    ["@owner/my server", "owner-my-server"],
    ["  acme.tools_v2  ", "acme.tools_v2"],
    ["@@@", "smithery-server"],
  ])("install name of %j", (input, name) => {
    expect(defaultInstallName(input)).toBe(name);
  });

  const fields: McpConfigField[] = [
    { key: "optFlag", type: "boolean", required: false, source: "query" },
    { key: "reqFlag", type: "boolean", required: true, source: "query" },
    { key: "token", type: "string", required: true, secret: true, source: "header" },
    { key: "region", enumValues: ["eu", "us"], required: false, source: "query" },
    { key: "size", type: "integer", required: false, source: "query" },
  ];

  it("starts values from defaults and sends only what was given", () => {
    const values = initialConfigValues(fields);
    expect(values).toEqual({ optFlag: false, reqFlag: false, token: "", region: "", size: "" });
    expect(buildInstallConfig(fields, { ...values, token: "  s3cret  ", size: "12" })).toEqual({
      reqFlag: false,
      token: "s3cret",
      size: 12,
    });
  });

  it("secrets are masked in texts that are shown", () => {
    expect(redactSecrets("failed for s3cret-value here", ["s3cret-value"])).toBe("failed for *** here");
  });
});
