// Records of the Today checklist text: lines, sections, the item tree, diagnostics and the
// tree operations a saved text turns into.
import type { TreeMutationRequest, TreeOperation } from "@/model/types";

export type SectionKey = "today" | "tomorrow";
export type LineKind = "header" | "blank" | "task" | "step" | "substep";
export type NodeKind = "task" | "step" | "substep";

export interface HeaderLabels {
  today: string;
  tomorrow: string;
}

/** What the service holds for a rendered item, where the text cannot show it exactly. */
export interface StoredItem {
  title: string;
  checked: boolean;
  scheduledTime: string | null;
}

export interface ChecklistLine {
  lineNumber: number;
  text: string;
  title: string | null;
  kind: LineKind;
  depth: number;
  checked: boolean | null;
  nodeId: string | null;
  nodeKind: NodeKind | null;
  sectionKey: SectionKey | null;
  scheduledTime: string | null;
  isSynthetic: boolean;
  /** Set on rendered lines only: the item's values as stored by the service. */
  stored?: StoredItem;
}

export interface ChecklistSection {
  key: SectionKey;
  label: string;
  taskCount: number;
  startLine: number;
  endLine: number;
}

export interface ChecklistDocument {
  text: string;
  lines: ChecklistLine[];
  sections: ChecklistSection[];
}

export interface ChecklistNode {
  key: string;
  id: string | null;
  kind: NodeKind;
  title: string;
  checked: boolean;
  scheduledTime: string | null;
  sectionKey: SectionKey;
  parentId: string | null;
  taskId: string | null;
  lineNumber: number;
  children: ChecklistNode[];
  stored?: StoredItem;
}

export interface ChecklistTreeSection {
  key: SectionKey;
  nodes: ChecklistNode[];
}

export type DiagnosticCode =
  "invalid-checkbox" | "invalid-time" | "time-not-allowed" | "empty-title" | "orphan-step" | "outside-section";

export interface ChecklistDiagnostic {
  code: DiagnosticCode;
  lineNumber: number;
  fromOffset: number;
  toOffset: number;
  severity: "error";
  message: string;
}

// The operations and the request are the service's tree-mutation records.
export type ChecklistOperation = TreeOperation;
export type ChecklistMutationRequest = TreeMutationRequest;

/** The day sections as the service sends them (only the members the checklist reads). */
export interface ChecklistSubstepRecord {
  id: string;
  title: string;
  is_completed: boolean;
  updated_at?: string;
}
export interface ChecklistStepRecord extends ChecklistSubstepRecord {
  substeps?: ChecklistSubstepRecord[];
}
export interface ChecklistTaskRecord {
  id: string;
  title: string;
  status: string;
  completed_at?: string | null;
  scheduled_at?: string | null;
  updated_at?: string;
  steps?: ChecklistStepRecord[];
}
export interface ChecklistSnapshot {
  today: ChecklistTaskRecord[];
  tomorrow: ChecklistTaskRecord[];
  timezone: string;
  server_snapshot_at: string;
}

export const ENGLISH_LABELS: HeaderLabels = { today: "Today", tomorrow: "Tomorrow" };
export const PARSER_DEFAULT_LABELS: HeaderLabels = { today: "今天", tomorrow: "明天" };
