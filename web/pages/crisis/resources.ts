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

export const FALLBACK_INSTITUTION_SEARCH = `https://www.bing.com/search?q=${encodeURIComponent("精神卫生中心")}`;

export const FALLBACK_CRISIS_RESOURCES: CrisisPageResources = {
  hotlines: [
    {
      type: "hotline",
      name: "全国心理援助热线",
      description: "24小时心理危机干预热线",
      contact: "400-161-9995",
      icon: "phone",
    },
    { type: "hotline", name: "生命热线", description: "倾听、陪伴、支持", contact: "400-821-1215", icon: "heart" },
  ],
  institutions: [
    {
      type: "institution",
      name: "查找附近专业机构",
      description: "获取专业诊断和治疗",
      contact: FALLBACK_INSTITUTION_SEARCH,
      icon: "map-pin",
    },
  ],
  self_help_tips: [
    {
      type: "self_help",
      name: "给朋友发个消息",
      description: "和信任的人聊聊天",
      contact: null,
      icon: "message-circle",
    },
    { type: "self_help", name: "深呼吸 1 分钟", description: "慢慢吸气，慢慢呼气", contact: null, icon: "wind" },
  ],
  disclaimer:
    "本应用仅作为自我管理工具，不提供医疗诊断或治疗。如果你感到极度痛苦、有自伤念头或处于紧急危机中，请立即寻求专业帮助。",
};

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
