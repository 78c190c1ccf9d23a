import { enUS, es, fr, zhCN, type Locale } from "date-fns/locale";
import { normalizeAppLocale } from "./locales";

export function formatLocalizedDateTime(
  value: Date | string | number | null | undefined,
  locale?: string,
  options?: Intl.DateTimeFormatOptions,
): string | undefined {
  if (value === null || value === undefined) return undefined;
  const date = value instanceof Date ? value : new Date(value);
  if (!Number.isFinite(date.getTime())) return undefined;
  return new Intl.DateTimeFormat(normalizeAppLocale(locale), options).format(date);
}

/** Date and time in numbers, as `Date.prototype.toLocaleString` shows them. */
export const NUMERIC_DATE_TIME: Intl.DateTimeFormatOptions = {
  year: "numeric",
  month: "numeric",
  day: "numeric",
  hour: "numeric",
  minute: "numeric",
  second: "numeric",
};

export function formatLocalizedNumber(value: number, locale?: string, options?: Intl.NumberFormatOptions): string {
  return new Intl.NumberFormat(normalizeAppLocale(locale), options).format(value);
}

export function getDateFnsLocale(locale: unknown): Locale {
  switch (locale) {
    case "zh-CN":
      return zhCN;
    case "fr-FR":
      return fr;
    case "es-ES":
      return es;
    default:
      return enUS;
  }
}
