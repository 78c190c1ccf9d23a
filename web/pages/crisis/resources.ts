// What the crisis page shows: the service's resources, or its own set when they cannot be had,
// and what pressing an item leads to.
import type { CrisisResources } from "@/api/operations/onboarding";

export type ResourceKind = "hotline" | "institution" | "self_help";

export interface CrisisResourceItem {
  type: ResourceKind | string;
  name: string;
  description?: string;
  contact: string | null;
  icon?: string;
}

export interface CrisisPageResources {
  hotlines?: CrisisResourceItem[];
  institutions?: CrisisResourceItem[];
  self_help_tips?: CrisisResourceItem[];
  disclaimer?: string;
}

// The search is for mental health centres; the words stay as the search service expects them.
export const FALLBACK_INSTITUTION_SEARCH = `https://www.bing.com/search?q=${encodeURIComponent("精神卫生中心")}`;

/** The page's own resources, named in the person's language by `text` (a key under "CrisisPage.fallback"). */
export function fallbackCrisisResources(text: (key: string) => string): CrisisPageResources {
  const item = (type: ResourceKind, key: string, contact: string | null, icon: string): CrisisResourceItem => ({
    type,
    name: text(`${key}.name`),
    description: text(`${key}.description`),
    contact,
    icon,
  });
  return {
    hotlines: [
      item("hotline", "nationalHotline", "400-161-9995", "phone"),
      item("hotline", "lifeline", "400-821-1215", "heart"),
    ],
    institutions: [item("institution", "institution", FALLBACK_INSTITUTION_SEARCH, "map-pin")],
    self_help_tips: [
      item("self_help", "messageFriend", null, "message-circle"),
      item("self_help", "breathe", null, "wind"),
    ],
    disclaimer: text("disclaimer"),
  };
}

function items(value: unknown): CrisisResourceItem[] | undefined {
  if (!Array.isArray(value)) return undefined;
  return value.filter(
    (v): v is CrisisResourceItem =>
      Boolean(v) && typeof v === "object" && typeof (v as { name?: unknown }).name === "string",
  );
}

/** The reply as the page shows it; a list missing from the reply shows nothing. */
export function readCrisisResources(reply: CrisisResources | unknown): CrisisPageResources {
  if (!reply || typeof reply !== "object" || Array.isArray(reply)) throw new Error("Invalid crisis resources response");
  const r = reply as Record<string, unknown>;
  return {
    hotlines: items(r.hotlines),
    institutions: items(r.institutions),
    self_help_tips: items(r.self_help_tips),
    disclaimer: typeof r.disclaimer === "string" ? r.disclaimer : undefined,
  };
}

/** The address a hotline dials: a "tel:" contact unchanged, digits and hyphens behind "tel:", else none. */
export function hotlineTarget(contact: string | null | undefined): string | undefined {
  if (!contact) return undefined;
  if (contact.startsWith("tel:")) return contact;
  if (/^[0-9-]+$/.test(contact)) return `tel:${contact}`;
  return undefined;
}

/** The web address an institution opens: only an http or https address. */
export function institutionTarget(contact: string | null | undefined): string | undefined {
  if (!contact || !contact.startsWith("http")) return undefined;
  try {
    const url = new URL(contact);
    return url.protocol === "http:" || url.protocol === "https:" ? url.href : undefined;
  } catch {
    return undefined;
  }
}

export const KNOWN_ICONS = [
  "phone",
  "map-pin",
  "message-circle",
  "wind",
  "coffee",
  "trees",
  "heart",
  "building",
] as const;
export type IconName = (typeof KNOWN_ICONS)[number];

const DEFAULT_ICON: Record<string, IconName> = { hotline: "phone", institution: "map-pin", self_help: "heart" };

export function iconNameFor(item: { icon?: string; type?: string }, kind: ResourceKind): IconName {
  if (item.icon && (KNOWN_ICONS as readonly string[]).includes(item.icon)) return item.icon as IconName;
  return DEFAULT_ICON[kind];
}
