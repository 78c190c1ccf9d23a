// Drafts tool arguments from an MCP input schema, and the rules of the registry installer.
import type { McpConfigField } from "@/native/localAgentTypes";

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

function schemaType(schema: Record<string, unknown>): string | undefined {
  const t = schema.type;
  if (typeof t === "string") return t;
  if (Array.isArray(t)) return t.find((x): x is string => typeof x === "string");
  return undefined;
}

export function draftValue(schema: Record<string, unknown>, depth: number): unknown {
  if (depth > 4) return "";
  if ("default" in schema && schema.default !== undefined) return schema.default;
  if (Array.isArray(schema.examples) && schema.examples.length > 0) return schema.examples[0];
  if (Array.isArray(schema.enum) && schema.enum.length > 0) return schema.enum[0];
  const type = schemaType(schema);
  if (type === "object" || (type === undefined && isObject(schema.properties))) {
    const properties = isObject(schema.properties) ? schema.properties : {};
    const required = Array.isArray(schema.required)
      ? schema.required.filter((k): k is string => typeof k === "string")
      : [];
    const keys =
      Array.isArray(schema.required) && required.length > 0 && required.length === schema.required.length
        ? required
        : Object.keys(properties);
    const out: Record<string, unknown> = {};
    for (const key of keys) {
      const prop = properties[key];
      out[key] = isObject(prop) ? draftValue(prop, depth + 1) : "";
    }
    return out;
  }
  if (type === "array") return isObject(schema.items) ? [draftValue(schema.items, depth + 1)] : [];
  if (type === "integer" || type === "number") return 0;
  if (type === "boolean") return false;
  return "";
}

/** The arguments text a tool starts with. */
export function draftToolArguments(tool: { input_schema?: unknown } | null | undefined): string {
  if (!tool) return "{}";
  const schema = isObject(tool.input_schema) ? tool.input_schema : {};
  const value = draftValue(schema, 0);
  return isObject(value) ? JSON.stringify(value, null, 2) : "{}";
}

export type ParsedArguments =
  | { ok: true; value: Record<string, unknown> }
  | { ok: false; kind: "json"; message: string }
  | { ok: false; kind: "notObject" };

export function parseToolArguments(text: string): ParsedArguments {
  const trimmed = text.trim();
  if (!trimmed) return { ok: true, value: {} };
  let value: unknown;
  try {
    value = JSON.parse(trimmed);
  } catch (err) {
    return { ok: false, kind: "json", message: err instanceof Error ? err.message : String(err) };
  }
  if (!isObject(value) || Object.getPrototypeOf(value) !== Object.prototype) return { ok: false, kind: "notObject" };
  return { ok: true, value };
}

/** The default local name of a registry server. */
export function defaultInstallName(qualifiedName: string): string {
  const name = qualifiedName
    .trim()
    .replace(/[^A-Za-z0-9._-]+/g, "-")
    .replace(/^-+|-+$/g, "");
  return name || "smithery-server";
}

export type ConfigValue = string | number | boolean;

export function initialConfigValues(fields: McpConfigField[]): Record<string, ConfigValue> {
  const values: Record<string, ConfigValue> = {};
  for (const f of fields) {
    const dv = f.defaultValue;
    if (
      dv !== undefined &&
      dv !== null &&
      (typeof dv === "string" || typeof dv === "number" || typeof dv === "boolean")
    )
      values[f.key] = dv;
    else if (Array.isArray(f.enumValues) && f.enumValues.length > 0)
      values[f.key] = f.required ? String(f.enumValues[0]) : "";
    else if (f.type === "boolean") values[f.key] = false;
    else values[f.key] = "";
  }
  return values;
}

export function blockingFields(fields: McpConfigField[]): McpConfigField[] {
  return fields.filter((f) => f.required && f.source === "unknown");
}

/** The config object sent with an install. */
export function buildInstallConfig(
  fields: McpConfigField[],
  values: Record<string, ConfigValue>,
): Record<string, ConfigValue> {
  const config: Record<string, ConfigValue> = {};
  for (const f of fields) {
    const v = values[f.key];
    if (typeof v === "boolean") {
      const hasDefault = f.defaultValue !== undefined && f.defaultValue !== null;
      if (v === false && !f.required && !hasDefault) continue;
      config[f.key] = v;
    } else if (typeof v === "number") {
      if (Number.isFinite(v)) config[f.key] = v;
    } else if (typeof v === "string") {
      const t = v.trim();
      if (!t) continue;
      if ((f.type === "integer" || f.type === "number") && Number.isFinite(Number(t))) config[f.key] = Number(t);
      else config[f.key] = t;
    }
  }
  return config;
}

/** Replaces every secret value in a text, so it can be shown or logged. */
export function redactSecrets(text: string, secrets: Array<string | null | undefined>): string {
  let out = text;
  for (const s of secrets) {
    if (typeof s === "string" && s.length >= 4) out = out.split(s).join("***");
  }
  return out;
}

export function secretValues(fields: McpConfigField[], values: Record<string, ConfigValue>): string[] {
  return fields
    .filter((f) => f.secret)
    .map((f) => String(values[f.key] ?? ""))
    .filter((s) => s.trim().length > 0);
}
