// Scores skill hub candidates against a recommended skill topic and says how sure the match is.
import type { LocalCapabilitySummary } from "@/native/localAgentTypes";

export interface SkillTopic {
  id: string;
  title: string;
  query: string;
  keywords: string[];
  packs: string[];
  description: string;
}

export const SKILL_TOPICS: readonly SkillTopic[] = [
  {
    id: "word-docx",
    title: "Word / DOCX",
    query: "word docx",
    keywords: ["word", "docx", "document"],
    packs: ["office_bridge"],
    description: "Read, generate, and edit Word and DOCX documents.",
  },
  {
    id: "excel-xlsx",
    title: "Excel / XLSX",
    query: "excel xlsx",
    keywords: ["excel", "xlsx", "spreadsheet"],
    packs: ["office_bridge"],
    description: "Process Excel and XLSX spreadsheets and apply batch updates.",
  },
  {
    id: "nano-pdf",
    title: "Nano Pdf",
    query: "pdf",
    keywords: ["pdf", "document", "extract"],
    packs: ["office_bridge"],
    description: "Extract, convert, and edit PDF files.",
  },
  {
    id: "summarize",
    title: "Summarize",
    query: "summarize",
    keywords: ["summarize", "summary", "summarization", "digest"],
    packs: ["research_assistant", "learning_capture"],
    description: "Summarize long-form documents, web pages, and research material.",
  },
  {
    id: "multi-search-engine",
    title: "Multi Search Engine",
    query: "multi search engine",
    keywords: ["search", "engine", "multi", "web"],
    packs: ["research_assistant"],
    description: "Search across multiple sources and consolidate findings.",
  },
  {
    id: "openai-whisper",
    title: "Openai Whisper",
    query: "openai whisper",
    keywords: ["whisper", "audio", "speech", "transcribe"],
    packs: ["research_assistant", "learning_capture"],
    description: "Transcribe audio and extract spoken content.",
  },
  {
    id: "obsidian",
    title: "Obsidian",
    query: "obsidian",
    keywords: ["obsidian", "vault", "note", "knowledge"],
    packs: ["learning_capture"],
    description: "Write into knowledge bases and capture notes.",
  },
  {
    id: "agent-browser",
    title: "Agent Browser",
    query: "agent browser",
    keywords: ["browser", "automation", "web"],
    packs: ["advanced_automation"],
    description: "Automate browser flows and operate on web pages.",
  },
  {
    id: "api-gateway",
    title: "API Gateway",
    query: "api gateway",
    keywords: ["api", "gateway", "request"],
    packs: ["advanced_automation"],
    description: "Connect external APIs and automation workflows.",
  },
  {
    id: "mcporter",
    title: "mcporter",
    query: "mcporter",
    keywords: ["mcporter", "mcp", "bridge"],
    packs: ["advanced_automation"],
    description: "Bridge and move MCP capabilities between environments.",
  },
  {
    id: "skill-vetter",
    title: "Skill Vetter",
    query: "skill vetter",
    keywords: ["skill", "vetter", "review"],
    packs: ["advanced_automation"],
    description: "Evaluate and shortlist installable skills.",
  },
  {
    id: "find-skills",
    title: "Find Skills",
    query: "find skills",
    keywords: ["find", "skills", "discover"],
    packs: ["advanced_automation"],
    description: "Discover and search for available skills.",
  },
];

export function normalizeSkillText(text: string | null | undefined): string {
  return (text ?? "")
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, " ")
    .trim();
}

export function topicWords(topic: Pick<SkillTopic, "id" | "title" | "query" | "keywords">): string[] {
  const words = new Set<string>();
  for (const part of [topic.id, topic.title, topic.query, ...topic.keywords]) {
    for (const w of normalizeSkillText(part).split(" ")) if (w.length >= 2) words.add(w);
  }
  return [...words];
}

export function matchWords(text: string, words: string[]): { matched: number; coverage: number; score: number } {
  if (words.length === 0) return { matched: 0, coverage: 0, score: 0 };
  let matched = 0;
  let score = 0;
  for (const w of words) {
    if (text.includes(w)) {
      matched++;
      score += w.length >= 6 ? 1.6 : 1.1;
    }
  }
  return { matched, coverage: matched / words.length, score };
}

export interface SkillCandidate {
  slug: string;
  displayName?: string | null;
  summary?: string | null;
  score?: number | null;
}

export interface ScoredCandidate extends SkillCandidate {
  matchScore: number;
  keywordCoverage: number;
}

const joinNormalized = (parts: Array<string | null | undefined>) =>
  normalizeSkillText(parts.filter((p) => p && p.trim()).join(" "));

export function scoreCandidates(topic: SkillTopic, candidates: SkillCandidate[]): ScoredCandidate[] {
  const words = topicWords(topic);
  const title = normalizeSkillText(topic.title);
  const id = normalizeSkillText(topic.id);
  const scored = candidates.map((c) => {
    const text = joinNormalized([c.displayName, c.slug, c.summary]);
    const m = matchWords(text, words);
    const hub = typeof c.score === "number" && Number.isFinite(c.score) ? c.score : 0;
    let matchScore = m.score + 0.8 * Math.min(hub, 5);
    if (title && normalizeSkillText(c.displayName) === title) matchScore += 5;
    if (id && normalizeSkillText(c.slug) === id) matchScore += 4;
    if (title && text.includes(title)) matchScore += 2;
    return { ...c, matchScore, keywordCoverage: m.coverage };
  });
  return scored
    .map((c, i) => ({ c, i }))
    .sort((a, b) => b.c.matchScore - a.c.matchScore || (b.c.score ?? 0) - (a.c.score ?? 0) || a.i - b.i)
    .map(({ c }) => c);
}

export type ConfidenceLevel = "high" | "medium" | "low";
export type ConfidenceReason =
  | "noCandidates"
  | "exactMatch"
  | "clearLeader"
  | "needsReview"
  | "ambiguous"
  | "searching"
  | "searchFailed"
  | "notSearched";

export function isExactCandidate(topic: SkillTopic, candidate: SkillCandidate): boolean {
  return (
    normalizeSkillText(candidate.displayName) === normalizeSkillText(topic.title) ||
    normalizeSkillText(candidate.slug) === normalizeSkillText(topic.id)
  );
}

export function confidenceOf(
  topic: SkillTopic,
  sorted: ScoredCandidate[],
): { level: ConfidenceLevel; reason: ConfidenceReason } {
  const [best, second] = sorted;
  if (!best) return { level: "low", reason: "noCandidates" };
  if (isExactCandidate(topic, best)) return { level: "high", reason: "exactMatch" };
  if (best.keywordCoverage >= 0.7 && best.matchScore - (second?.matchScore ?? 0) >= 1.2)
    return { level: "high", reason: "clearLeader" };
  if (best.keywordCoverage >= 0.45) return { level: "medium", reason: "needsReview" };
  return { level: "low", reason: "ambiguous" };
}

export function findInstalledSkill(
  topic: SkillTopic,
  skills: LocalCapabilitySummary[],
): LocalCapabilitySummary | undefined {
  const words = topicWords(topic);
  const title = normalizeSkillText(topic.title);
  const id = normalizeSkillText(topic.id);
  let best: { skill: LocalCapabilitySummary; score: number; coverage: number } | undefined;
  for (const skill of skills) {
    const slug = typeof skill.slug === "string" ? skill.slug : undefined;
    const text = joinNormalized([skill.label ?? undefined, skill.name, slug, skill.description ?? undefined]);
    const m = matchWords(text, words);
    let score = m.score;
    if (id && normalizeSkillText(slug) === id) score += 4;
    if (title && normalizeSkillText(skill.label || skill.name) === title) score += 5;
    if (title && text.includes(title)) score += 2;
    if (!best || score > best.score) best = { skill, score, coverage: m.coverage };
  }
  if (best && (best.score >= 4 || best.coverage >= 0.6)) return best.skill;
  return undefined;
}

export type TopicStatus = "failed" | "installing" | "available" | "setup_required" | "installed" | "not_installed";

export function topicStatus(input: {
  failed: boolean;
  pending: boolean;
  installed?: LocalCapabilitySummary;
}): TopicStatus {
  if (input.failed) return "failed";
  if (input.pending) return "installing";
  if (input.installed) {
    const readiness = input.installed.runtime?.readiness;
    if (readiness === "ready") return "available";
    if (readiness === "needs_setup") return "setup_required";
    return "installed";
  }
  return "not_installed";
}

export function topicsForPacks(packs: string[]): SkillTopic[] {
  return SKILL_TOPICS.filter((t) => t.packs.some((p) => packs.includes(p)));
}

export function manualTopic(text: string): SkillTopic {
  return {
    id: text,
    title: text,
    query: text,
    keywords: text.split(/\s+/).filter(Boolean),
    packs: [],
    description: "",
  };
}
