// Finds the interface's writes by rule: the write operations are the client operations that send
// POST, PATCH, PUT or DELETE (read from their source), and a write call is any call of one of them
// outside the client. A call is guarded when it sits inside a run of a `useOneAtATime` guard of its
// file, inside a helper of its file that runs its work through such a guard, or inside a function of
// its file that is only ever called from guarded places.
import ts from "typescript";

export interface SourceText {
  path: string;
  text: string;
}

export interface WriteCall {
  path: string;
  operation: string;
  guarded: boolean;
}

const WRITE_METHOD = /^(POST|PATCH|PUT|DELETE)$/;

function parse(source: SourceText): ts.SourceFile {
  const kind = source.path.endsWith(".tsx") ? ts.ScriptKind.TSX : ts.ScriptKind.TS;
  return ts.createSourceFile(source.path, source.text, ts.ScriptTarget.Latest, true, kind);
}

function each(node: ts.Node, visit: (node: ts.Node) => void) {
  visit(node);
  node.forEachChild((child) => each(child, visit));
}

/** "taskApi.delete" for every member of an exported `…Api` object whose body names a write method. */
export function writeOperations(sources: SourceText[]): Set<string> {
  const found = new Set<string>();
  for (const source of sources) {
    each(parse(source), (node) => {
      if (!ts.isVariableDeclaration(node) || !ts.isIdentifier(node.name) || !/Api$/.test(node.name.text)) return;
      if (!node.initializer || !ts.isObjectLiteralExpression(node.initializer)) return;
      for (const member of node.initializer.properties) {
        if (!member.name || !ts.isIdentifier(member.name)) continue;
        let writes = false;
        each(member, (inner) => {
          if (ts.isStringLiteral(inner) && WRITE_METHOD.test(inner.text)) writes = true;
        });
        if (writes) found.add(`${node.name.text}.${member.name.text}`);
      }
    });
  }
  return found;
}

// The names under which a file calls its guards: `g.run` for `const g = useOneAtATime()`, `r` for
// `const { run: r } = useOneAtATime()`.
function guardCalls(file: ts.SourceFile): (call: ts.CallExpression) => boolean {
  const objects = new Set<string>();
  const functions = new Set<string>();
  each(file, (node) => {
    if (!ts.isVariableDeclaration(node) || !node.initializer || !ts.isCallExpression(node.initializer)) return;
    const callee = node.initializer.expression;
    if (!ts.isIdentifier(callee) || callee.text !== "useOneAtATime") return;
    if (ts.isIdentifier(node.name)) objects.add(node.name.text);
    else if (ts.isObjectBindingPattern(node.name))
      for (const element of node.name.elements) {
        const property = element.propertyName ?? element.name;
        if (ts.isIdentifier(property) && property.text === "run" && ts.isIdentifier(element.name))
          functions.add(element.name.text);
      }
  });
  const direct = (call: ts.CallExpression) => {
    const callee = call.expression;
    if (ts.isIdentifier(callee)) return functions.has(callee.text);
    return (
      ts.isPropertyAccessExpression(callee) &&
      callee.name.text === "run" &&
      ts.isIdentifier(callee.expression) &&
      objects.has(callee.expression.text)
    );
  };
  // Helpers of the file whose own body runs through a guard count as guards too.
  const helpers = new Set<string>();
  each(file, (node) => {
    if (!ts.isVariableDeclaration(node) || !ts.isIdentifier(node.name) || !node.initializer) return;
    let runs = false;
    each(node.initializer, (inner) => {
      if (ts.isCallExpression(inner) && direct(inner)) runs = true;
    });
    if (runs && !objects.has(node.name.text)) helpers.add(node.name.text);
  });
  return (call) => direct(call) || (ts.isIdentifier(call.expression) && helpers.has(call.expression.text));
}

// The name of the file-level function a node lies in (`const f = async () => …`, `const f =
// useCallback(…)`, `function f() {}`), or none.
function enclosingFunctionName(node: ts.Node): { name: string; body: ts.Node } | undefined {
  for (let up: ts.Node | undefined = node.parent; up; up = up.parent) {
    if (ts.isFunctionDeclaration(up) && up.name) return { name: up.name.text, body: up };
    if (ts.isVariableDeclaration(up) && ts.isIdentifier(up.name) && up.initializer) {
      const value = up.initializer;
      const isFunction =
        ts.isArrowFunction(value) ||
        ts.isFunctionExpression(value) ||
        (ts.isCallExpression(value) &&
          value.arguments.some((a) => ts.isArrowFunction(a) || ts.isFunctionExpression(a)));
      if (isFunction) return { name: up.name.text, body: up };
    }
  }
  return undefined;
}

// A hook's list of what it depends on names a function without calling it.
function isDependencyList(node: ts.Node): boolean {
  return ts.isArrayLiteralExpression(node.parent) && ts.isCallExpression(node.parent.parent);
}

export function writeCalls(sources: SourceText[], operations: Set<string>): WriteCall[] {
  const calls: WriteCall[] = [];
  for (const source of sources) {
    const file = parse(source);
    const isGuard = guardCalls(file);
    const references = new Map<string, ts.Identifier[]>();
    each(file, (node) => {
      if (!ts.isIdentifier(node)) return;
      const parent = node.parent;
      if ((ts.isVariableDeclaration(parent) || ts.isFunctionDeclaration(parent)) && parent.name === node) return;
      if (ts.isPropertyAccessExpression(parent) && parent.name === node) return;
      if (isDependencyList(node)) return;
      references.set(node.text, [...(references.get(node.text) ?? []), node]);
    });
    // Guarded: inside a guard's run, or inside a function of the file that is only ever called
    // from guarded places.
    const deciding = new Set<string>();
    const guarded = (node: ts.Node): boolean => {
      for (let up: ts.Node | undefined = node.parent; up; up = up.parent)
        if (ts.isCallExpression(up) && isGuard(up)) return true;
      const inside = enclosingFunctionName(node);
      if (!inside || deciding.has(inside.name)) return false;
      const uses = references.get(inside.name) ?? [];
      deciding.add(inside.name);
      const all = uses.length > 0 && uses.every((use) => guarded(use));
      deciding.delete(inside.name);
      return all;
    };
    each(file, (node) => {
      if (!ts.isCallExpression(node) || !ts.isPropertyAccessExpression(node.expression)) return;
      const target = node.expression;
      if (!ts.isIdentifier(target.expression)) return;
      const operation = `${target.expression.text}.${target.name.text}`;
      if (!operations.has(operation)) return;
      calls.push({ path: source.path, operation, guarded: guarded(node) });
    });
  }
  return calls;
}
