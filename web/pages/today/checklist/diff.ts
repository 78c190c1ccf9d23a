// Turning an edited checklist into tree operations against the text it was rendered as.
//
// Phases: match the draft's items to the base's (longest common subsequence of alike siblings,
// then leftovers alike to exactly one leftover anywhere, then leftovers by position), recognise
// moved subtrees among the created and deleted roots,
// hand out temporary references, then emit creates, deletes, updates and moves, task order and
// step order.
import { normalizeHeaders, baseAlternatives } from "./headers";
import { parseChecklist } from "./parse";
import { lineContent, storedContents } from "./storedText";
import { buildTree, walkNodes } from "./tree";
import { validateChecklist, type DescribeDiagnostic } from "./validate";
import type {
  ChecklistDiagnostic,
  ChecklistDocument,
  ChecklistMutationRequest,
  ChecklistNode,
  ChecklistOperation,
  HeaderLabels,
} from "./types";

interface DraftNode extends ChecklistNode {
  children: DraftNode[];
  matchedBaseId: string | null;
  resolvedRef: string | null;
}

interface BaseEntry {
  node: ChecklistNode;
  taskId: string | null;
  parentStepId: string | null;
}

export interface ChecklistDiffResult {
  request: ChecklistMutationRequest | null;
  diagnostics: ChecklistDiagnostic[];
  /** The draft text after header normalisation. */
  text: string;
}

export function normalizeTitle(title: string): string {
  return title.trim().replace(/\s+/g, " ").toLowerCase();
}

/** Two items are alike when they have the same kind and the same normalised title. */
function likeness(node: ChecklistNode): string {
  return `${node.kind}|${normalizeTitle(node.title)}`;
}

const signatures = new WeakMap<ChecklistNode, string>();

function signature(node: ChecklistNode): string {
  let sig = signatures.get(node);
  if (sig === undefined) {
    sig = `${node.kind}|${normalizeTitle(node.title)}|${node.children.map(signature).join(">")}`;
    signatures.set(node, sig);
  }
  return sig;
}

function copyDraft(node: ChecklistNode): DraftNode {
  return { ...node, children: node.children.map(copyDraft), matchedBaseId: null, resolvedRef: node.id };
}

/** Labels carried by a document's sections, or null when it has none. */
export function documentLabels(doc: ChecklistDocument): HeaderLabels | null {
  const today = doc.sections.find((s) => s.key === "today")?.label;
  const tomorrow = doc.sections.find((s) => s.key === "tomorrow")?.label;
  return today !== undefined && tomorrow !== undefined ? { today, tomorrow } : null;
}

interface Leftovers {
  base: ChecklistNode[];
  draft: DraftNode[];
}

// Matching runs in rounds. Each round first pairs the leftovers of all sibling lists by likeness
// where exactly one base item is alike (an item moved to another list keeps its id), and only then
// pairs what is still left in each list by position. Children of the new pairs go to the next round.
class Matcher {
  readonly createdRoots: DraftNode[] = [];
  readonly deletedRoots: ChecklistNode[] = [];
  private readonly taken = new Set<ChecklistNode>();
  private readonly draftTaken = new Set<DraftNode>();
  private pending: Leftovers[] = [];

  /** Matches several pairs of sibling lists together, so that moves between them are seen. */
  matchAll(lists: Array<[ChecklistNode[], DraftNode[]]>): void {
    for (const [base, draft] of lists) this.matchAlike(base, draft);
    this.settle();
  }

  /** Pairs the longest common subsequence of alike items, recursively; leftovers wait. */
  private matchAlike(base: ChecklistNode[], draft: DraftNode[]): void {
    const n = base.length;
    const m = draft.length;
    const baseKeys = base.map(likeness);
    const draftKeys = draft.map(likeness);
    // L[i][j]: longest common subsequence of the first i base and first j draft items.
    const table: Uint32Array[] = [];
    for (let i = 0; i <= n; i++) table.push(new Uint32Array(m + 1));
    for (let i = 1; i <= n; i++) {
      for (let j = 1; j <= m; j++) {
        table[i][j] =
          baseKeys[i - 1] === draftKeys[j - 1] ? table[i - 1][j - 1] + 1 : Math.max(table[i - 1][j], table[i][j - 1]);
      }
    }
    const pairOfDraft = new Array<number>(m).fill(-1);
    const baseTaken = new Array<boolean>(n).fill(false);
    let i = n;
    let j = m;
    while (i > 0 && j > 0) {
      if (baseKeys[i - 1] === draftKeys[j - 1]) {
        pairOfDraft[j - 1] = i - 1;
        baseTaken[i - 1] = true;
        i--;
        j--;
      } else if (table[i - 1][j] >= table[i][j - 1]) {
        i--;
      } else {
        j--;
      }
    }
    for (let d = 0; d < m; d++) {
      const b = pairOfDraft[d];
      if (b >= 0) this.link(base[b], draft[d], (bb, dd) => this.matchAlike(bb, dd));
    }
    const left: Leftovers = {
      base: base.filter((_, k) => !baseTaken[k]),
      draft: draft.filter((_, k) => pairOfDraft[k] < 0),
    };
    if (left.base.length > 0 || left.draft.length > 0) this.pending.push(left);
  }

  private settle(): void {
    while (this.pending.length > 0) {
      const round = this.pending;
      this.pending = [];
      // Moves: a leftover alike to exactly one leftover base item stands for it.
      const alike = new Map<string, ChecklistNode[]>();
      for (const left of round) {
        for (const b of left.base) {
          const key = likeness(b);
          const list = alike.get(key);
          if (list) list.push(b);
          else alike.set(key, [b]);
        }
      }
      for (const left of round) {
        for (const d of left.draft) {
          if (this.draftTaken.has(d)) continue;
          const candidates = alike.get(likeness(d))?.filter((b) => !this.taken.has(b));
          if (candidates?.length === 1) this.link(candidates[0], d, (bb, dd) => this.matchAlike(bb, dd));
        }
      }
      // What is left in a list pairs up by position, whatever the titles.
      for (const left of round) {
        const base = left.base.filter((b) => !this.taken.has(b));
        const draft = left.draft.filter((d) => !this.draftTaken.has(d));
        const paired = Math.min(base.length, draft.length);
        for (let k = 0; k < paired; k++) this.link(base[k], draft[k], (bb, dd) => this.matchAlike(bb, dd));
        for (let k = paired; k < base.length; k++) this.deletedRoots.push(base[k]);
        for (let k = paired; k < draft.length; k++) this.createdRoots.push(draft[k]);
      }
    }
  }

  /** Pairs two items and matches their children (a recognised move matches them fully). */
  pair(base: ChecklistNode, draft: DraftNode): void {
    this.link(base, draft, (bb, dd) => this.matchAll([[bb, dd]]));
  }

  private link(
    base: ChecklistNode,
    draft: DraftNode,
    children: (base: ChecklistNode[], draft: DraftNode[]) => void,
  ): void {
    this.taken.add(base);
    this.draftTaken.add(draft);
    draft.matchedBaseId = base.id;
    draft.resolvedRef = base.id;
    children(base.children, draft.children);
  }
}

function indexBase(sections: ReturnType<typeof buildTree>): Map<string, BaseEntry> {
  const index = new Map<string, BaseEntry>();
  const visit = (node: ChecklistNode, taskId: string | null, parentStepId: string | null) => {
    if (node.id) index.set(node.id, { node, taskId, parentStepId });
    for (const child of node.children) {
      if (node.kind === "task") visit(child, node.id, null);
      else visit(child, taskId, node.id);
    }
  };
  for (const section of sections)
    for (const node of section.nodes) visit(node, node.kind === "task" ? node.id : null, null);
  return index;
}

function refOf(node: DraftNode): string | null {
  return node.resolvedRef ?? node.matchedBaseId ?? node.id;
}

function changed(draft: DraftNode, base: ChecklistNode): boolean {
  return (
    draft.title !== base.title ||
    draft.checked !== base.checked ||
    (draft.kind === "task" && draft.scheduledTime !== base.scheduledTime)
  );
}

// A field the user did not touch goes back as the service stored it: the text may show a title
// flattened to one line, or read a time out of an unscheduled title.
function pick<T>(draftValue: T, baseValue: T, storedValue: T | undefined): T {
  return draftValue !== baseValue || storedValue === undefined ? draftValue : storedValue;
}

export function diffChecklist(
  baseDoc: ChecklistDocument,
  draftText: string,
  labels: HeaderLabels,
  baseSnapshotAt: string,
  timeZone: string,
  describe?: DescribeDiagnostic,
): ChecklistDiffResult {
  const text = normalizeHeaders(draftText, labels, baseAlternatives(documentLabels(baseDoc), labels));
  const draftDoc = parseChecklist(text, labels);
  const diagnostics = validateChecklist(draftDoc, describe, baseDoc);
  if (draftDoc.text === baseDoc.text) return { request: null, diagnostics, text };

  const baseTree = buildTree(baseDoc);
  const draftTree = buildTree(draftDoc).map((s) => ({ key: s.key, nodes: s.nodes.map(copyDraft) }));
  const baseIndex = indexBase(baseTree);
  const matcher = new Matcher();

  matcher.matchAll(
    draftTree.map((section) => [baseTree.find((s) => s.key === section.key)?.nodes ?? [], section.nodes]),
  );

  // Moves: a created subtree equal to exactly one deleted subtree stands for it.
  const taken = new Set<ChecklistNode>();
  const created: DraftNode[] = [];
  for (const root of matcher.createdRoots) {
    const sig = signature(root);
    const candidates = matcher.deletedRoots.filter(
      (d) => !taken.has(d) && d.kind === root.kind && signature(d) === sig,
    );
    if (candidates.length === 1) {
      taken.add(candidates[0]);
      matcher.pair(candidates[0], root);
    } else {
      created.push(root);
    }
  }
  const deleted = matcher.deletedRoots.filter((d) => !taken.has(d));

  // Temporary references for the created subtrees.
  let taskNumber = 0;
  let stepNumber = 0;
  for (const root of created) {
    for (const node of walkNodes([root]) as Generator<DraftNode>) {
      if (node.resolvedRef) continue;
      node.resolvedRef = node.kind === "task" ? `tmp-task-${++taskNumber}` : `tmp-step-${++stepNumber}`;
    }
  }

  // A step line showing a stored step's text means that step's title, time-like ending included.
  const storedByContent = storedContents(baseDoc);
  const storedStepTitle = (node: DraftNode): string | null => {
    if (node.kind === "task") return null;
    const line = draftDoc.lines[node.lineNumber - 1];
    return (line && storedByContent.get(lineContent(line) ?? "")?.title) ?? null;
  };

  const operations: ChecklistOperation[] = [];

  // Creates.
  const emitCreates = (node: DraftNode, taskRef: string | null, parentStepRef: string | null) => {
    const ref = node.resolvedRef as string;
    if (node.kind === "task") {
      operations.push({
        type: "create_task",
        client_temp_id: ref,
        bucket: node.sectionKey,
        title: node.title,
        is_completed: node.checked,
        scheduled_time: node.scheduledTime,
      });
      for (const child of node.children) emitCreates(child, ref, null);
    } else {
      operations.push({
        type: "create_step",
        client_temp_id: ref,
        task_ref: taskRef,
        parent_step_ref: parentStepRef,
        title: storedStepTitle(node) ?? node.title,
        is_completed: node.checked,
      });
      for (const child of node.children) emitCreates(child, taskRef, ref);
    }
  };
  for (const root of created) emitCreates(root, null, null);

  // Deletes: only the root of a deleted subtree.
  for (const root of deleted) {
    if (!root.id) continue;
    operations.push(
      root.kind === "task" ? { type: "delete_task", task_ref: root.id } : { type: "delete_step", step_ref: root.id },
    );
  }

  // Updates (only of items whose title, check or time changed) and moves.
  const emitUpdates = (node: DraftNode, taskRef: string | null, parentStepRef: string | null) => {
    const entry = node.matchedBaseId ? baseIndex.get(node.matchedBaseId) : undefined;
    if (entry) {
      const base = entry.node;
      const stored = base.stored;
      if (node.kind === "task") {
        if (changed(node, base)) {
          // An unscheduled title that ends in " @HH:MM" reads as a time; while that time stays as
          // it was, it is part of the title.
          const timeInTitle =
            stored !== undefined &&
            stored.scheduledTime === null &&
            base.scheduledTime !== null &&
            node.scheduledTime === base.scheduledTime;
          const edited = timeInTitle ? `${node.title} @${node.scheduledTime}` : node.title;
          operations.push({
            type: "update_task",
            task_ref: entry.node.id as string,
            title: node.title === base.title && stored ? stored.title : edited,
            is_completed: pick(node.checked, base.checked, stored?.checked),
            scheduled_time: pick(node.scheduledTime, base.scheduledTime, stored?.scheduledTime),
          });
        }
      } else {
        const stepRef = entry.node.id as string;
        if (changed(node, base)) {
          operations.push({
            type: "update_step",
            step_ref: stepRef,
            title:
              node.title !== base.title
                ? (storedStepTitle(node) ?? node.title)
                : pick(node.title, base.title, stored?.title),
            is_completed: pick(node.checked, base.checked, stored?.checked),
          });
        }
        if (entry.taskId !== taskRef || entry.parentStepId !== parentStepRef) {
          operations.push({ type: "move_step", step_ref: stepRef, task_ref: taskRef, parent_step_ref: parentStepRef });
        }
      }
    }
    const ref = refOf(node);
    for (const child of node.children) {
      if (node.kind === "task") emitUpdates(child, ref, null);
      else emitUpdates(child, taskRef, ref);
    }
  };
  for (const section of draftTree) for (const node of section.nodes) emitUpdates(node, refOf(node), null);

  // Task order per section.
  for (const section of draftTree) {
    const refs = section.nodes
      .filter((n) => n.kind === "task")
      .map(refOf)
      .filter((r): r is string => r !== null);
    if (refs.length > 0) operations.push({ type: "reorder_tasks", bucket: section.key, task_refs: refs });
  }

  // Step order: a task's step list, then each step's substep list.
  const childRefs = (nodes: DraftNode[]) => nodes.map(refOf).filter((r): r is string => r !== null);
  for (const section of draftTree) {
    for (const task of section.nodes) {
      if (task.kind !== "task") continue;
      const taskRef = refOf(task);
      if (!taskRef) continue;
      if (task.children.length > 0)
        operations.push({
          type: "reorder_steps",
          task_ref: taskRef,
          parent_step_ref: null,
          step_refs: childRefs(task.children),
        });
      for (const step of task.children) {
        if (step.children.length > 0) {
          operations.push({
            type: "reorder_steps",
            task_ref: taskRef,
            parent_step_ref: refOf(step),
            step_refs: childRefs(step.children),
          });
        }
      }
    }
  }

  if (operations.length === 0) return { request: null, diagnostics, text };
  return { request: { base_snapshot_at: baseSnapshotAt, timezone: timeZone, operations }, diagnostics, text };
}
