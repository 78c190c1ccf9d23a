// Building the item tree of a parsed checklist.
import type { ChecklistDocument, ChecklistNode, ChecklistTreeSection, NodeKind, SectionKey } from "./types";

export function buildTree(doc: ChecklistDocument): ChecklistTreeSection[] {
  const sections: ChecklistTreeSection[] = [];
  const byKey = new Map<SectionKey, ChecklistTreeSection>();
  for (const s of doc.sections) {
    if (!byKey.has(s.key)) {
      const section = { key: s.key, nodes: [] };
      byKey.set(s.key, section);
      sections.push(section);
    }
  }

  let current: ChecklistTreeSection | null = null;
  let stack: Array<{ depth: number; node: ChecklistNode }> = [];
  for (const line of doc.lines) {
    if (line.kind === "header") {
      current = line.sectionKey ? (byKey.get(line.sectionKey) ?? null) : null;
      stack = [];
      continue;
    }
    if (!current || line.kind === "blank" || line.title === null) continue;
    const depth = line.depth;
    stack = stack.filter((entry) => entry.depth < depth);
    const parent = stack.length > 0 ? stack[stack.length - 1].node : null;
    const kind = line.kind as NodeKind;
    const key = line.nodeId ?? `line-${line.lineNumber}`;
    const node: ChecklistNode = {
      key,
      id: line.nodeId,
      kind,
      title: line.title,
      checked: line.checked === true,
      scheduledTime: kind === "task" ? line.scheduledTime : null,
      sectionKey: current.key,
      parentId: null,
      taskId: null,
      lineNumber: line.lineNumber,
      children: [],
      stored: line.stored,
    };
    if (kind === "task") node.taskId = node.id ?? key;
    if (parent) {
      node.parentId = parent.id ?? parent.key;
      if (kind !== "task") node.taskId = parent.kind === "task" ? (parent.id ?? parent.key) : parent.taskId;
      parent.children.push(node);
    } else {
      current.nodes.push(node);
    }
    stack.push({ depth, node });
  }
  return sections;
}

/** Every node of a tree in pre-order. */
export function* walkNodes(nodes: ChecklistNode[]): Generator<ChecklistNode> {
  for (const node of nodes) {
    yield node;
    yield* walkNodes(node.children);
  }
}
