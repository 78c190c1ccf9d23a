// Capability profiles and packs: defaults, normalisation and the skills each pack recommends.
import type { LocalAgentStatus } from "@/native/localAgentTypes";

export const CAPABILITY_PROFILES = ["white_collar", "student", "custom"] as const;
export type CapabilityProfile = (typeof CAPABILITY_PROFILES)[number];

export const PROFILE_KEYS: Record<CapabilityProfile, string> = {
  white_collar: "whiteCollar",
  student: "student",
  custom: "custom",
};

export const CAPABILITY_PACKS = [
  { id: "office_bridge", level: "P1", skills: ["Word / DOCX", "Excel / XLSX", "Nano Pdf"] },
  { id: "research_assistant", level: "P1", skills: ["Summarize", "Multi Search Engine", "Openai Whisper"] },
  { id: "learning_capture", level: "P1", skills: ["Obsidian", "Summarize", "Openai Whisper"] },
  {
    id: "advanced_automation",
    level: "P2",
    skills: ["Agent Browser", "API Gateway", "mcporter", "Skill Vetter", "Find Skills"],
  },
] as const;

const PACK_IDS: readonly string[] = CAPABILITY_PACKS.map((p) => p.id);

export function asProfile(value: unknown): CapabilityProfile | undefined {
  return typeof value === "string" && (CAPABILITY_PROFILES as readonly string[]).includes(value)
    ? (value as CapabilityProfile)
    : undefined;
}

export function defaultPacksFor(profile: string | null | undefined): string[] {
  return profile === "student" ? ["learning_capture", "research_assistant"] : ["office_bridge", "research_assistant"];
}

export function normalizePacks(value: unknown, profile: string | null | undefined): string[] {
  if (!Array.isArray(value)) return defaultPacksFor(profile);
  const kept: string[] = [];
  for (const entry of value) {
    if (typeof entry !== "string") continue;
    const id = entry.trim();
    if (PACK_IDS.includes(id) && !kept.includes(id)) kept.push(id);
  }
  return kept.length ? kept : defaultPacksFor(profile);
}

export function recommendedSkillsFor(packs: string[]): string[] {
  const out: string[] = [];
  for (const id of packs) {
    const pack = CAPABILITY_PACKS.find((p) => p.id === id);
    for (const s of pack?.skills ?? []) if (!out.includes(s)) out.push(s);
  }
  return out;
}

export function samePackSet(a: string[], b: string[]): boolean {
  const sa = new Set(a);
  const sb = new Set(b);
  if (sa.size !== sb.size) return false;
  for (const x of sa) if (!sb.has(x)) return false;
  return true;
}

/** The status as it reads with `profile` and `packs` chosen, their recommended skills with them. */
export function withPacks(status: LocalAgentStatus, profile: string, packs: string[]): LocalAgentStatus {
  return {
    ...status,
    capability_profile: profile,
    enabled_capability_packs: packs,
    recommended_skills: recommendedSkillsFor(packs),
  };
}
