// Message catalogs: English is part of the main bundle; the other catalogs are separate chunks
// loaded by dynamic import only when their locale is chosen. A catalog that is not in the build
// counts as empty (English fills every gap).
import { normalizeAppLocale, type AppLocale } from "./locales";

export type Catalog = Record<string, unknown>;

const english = import.meta.glob<Catalog>("../i18n/en-US.json", { eager: true, import: "default" });
export const ENGLISH_MESSAGES: Catalog = english["../i18n/en-US.json"] ?? {};

const lazyCatalogs = import.meta.glob<Catalog>(["../i18n/zh-CN.json", "../i18n/fr-FR.json", "../i18n/es-ES.json"], {
  import: "default",
});

type CatalogLoader = (locale: AppLocale) => Promise<Catalog>;

const defaultLoader: CatalogLoader = async (locale) => {
  if (locale === "en-US") return ENGLISH_MESSAGES;
  const load = lazyCatalogs[`../i18n/${locale}.json`];
  return load ? load() : {};
};

let loadCatalog: CatalogLoader = defaultLoader;
const loaded = new Map<AppLocale, Promise<Catalog>>();

/** Test hook: replace where catalogs come from. */
export function setCatalogLoaderForTests(loader: CatalogLoader | undefined): void {
  loadCatalog = loader ?? defaultLoader;
  loaded.clear();
}

function catalogFor(locale: AppLocale): Promise<Catalog> {
  let promise = loaded.get(locale);
  if (!promise) {
    promise = loadCatalog(locale);
    loaded.set(locale, promise);
    // A failed load may be tried again later.
    promise.catch(() => loaded.delete(locale));
  }
  return promise;
}

function isPlainObject(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

/** Objects merged key by key; any other value (a list included) replaced whole. */
export function mergeCatalogs(base: Catalog, over: Catalog): Catalog {
  const out: Catalog = { ...base };
  for (const [key, value] of Object.entries(over)) {
    const current = out[key];
    out[key] = isPlainObject(current) && isPlainObject(value) ? mergeCatalogs(current, value) : value;
  }
  return out;
}

export async function loadMessages(localeValue: unknown): Promise<Catalog> {
  const locale = normalizeAppLocale(localeValue);
  const base = await catalogFor("en-US");
  if (locale === "en-US") return base;
  return mergeCatalogs(base, await catalogFor(locale));
}

export function lookupPath(messages: Catalog, path: string): unknown {
  let node: unknown = messages;
  for (const segment of path.split(".")) {
    if (!isPlainObject(node) || !(segment in node)) return undefined;
    node = node[segment];
  }
  return node;
}

export function fillPlaceholders(text: string, values: Record<string, unknown>): string {
  return text.replace(/\{([A-Za-z0-9_]+)\}/g, (whole, name: string) => {
    const value = values[name];
    return value === undefined || value === null ? whole : String(value);
  });
}

export interface Translator {
  (key: string, values?: Record<string, unknown>): string;
  has(key: string): boolean;
  raw(key: string): unknown;
}

export function createTranslator(messages: Catalog, namespace?: string): Translator {
  const prefix = namespace ? `${namespace}.` : "";
  const t = ((key: string, values?: Record<string, unknown>) => {
    const value = lookupPath(messages, prefix + key);
    if (typeof value !== "string") return prefix + key;
    return values ? fillPlaceholders(value, values) : value;
  }) as Translator;
  t.has = (key) => typeof lookupPath(messages, prefix + key) === "string";
  t.raw = (key) => lookupPath(messages, prefix + key);
  return t;
}

export async function loadTranslator(locale: unknown, namespace?: string): Promise<Translator> {
  return createTranslator(await loadMessages(locale), namespace);
}
