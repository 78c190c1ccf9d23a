// Finds the message keys the interface code asks for, without running it.
//
// A translator is a variable bound to useTranslations / getTranslations / createTranslator /
// loadTranslator, or a parameter (or destructured prop) that receives one. Every call of a
// translator (t(...), t.rich, t.markup, t.raw; t.has only probes, so it is left out) gives one
// or more keys; a call guarded by t.has(same key) may miss and is left out too. Key and
// namespace expressions are evaluated as far as the source allows: literals, conditionals,
// ??/||, +, template strings, consts (also imported ones), literal-union parameter types,
// lookups in const object/array literals, the items of .map/.forEach/for-of over literal lists
// and the return values of small functions. Whatever stays unknown becomes "*" in the reported
// path, so "status.*" still says that some key under "status" must exist; a key that is "*"
// through and through (t(item.labelKey) with data from the service) cannot be checked here.
import ts from "typescript";
import { posix } from "node:path";

export interface SourceText {
  /** Path relative to the web root, with forward slashes. */
  path: string;
  text: string;
}

export interface KeyUse {
  file: string;
  line: number;
  /** Full dotted path ("Namespace.key"); "*" stands for a part only known at run time. */
  path: string;
  /** "text": t(), t.rich, t.markup need a message; "raw": t.raw takes any value. */
  kind: "text" | "raw";
}

const UNKNOWN = Symbol("unknown");
interface List {
  elements: Val[];
}
type Val = string | ts.ObjectLiteralExpression | List | typeof UNKNOWN;

const MAX_VALUES = 200;
const MAX_DEPTH = 40;
const ITERATING_METHODS = new Set(["map", "forEach", "flatMap", "filter", "some", "every", "find", "findIndex"]);

/** Where each translator factory takes its namespace: argument index, or an options object's "namespace". */
const FACTORIES: Record<string, (args: readonly ts.Expression[]) => ts.Expression | null | undefined> = {
  useTranslations: (args) => namespaceArg(args[0]),
  getTranslations: (args) => namespaceArg(args[0]),
  // use-intl's createTranslator({ messages, namespace }) and our createTranslator(messages, namespace)
  createTranslator: (args) =>
    args[0] && ts.isObjectLiteralExpression(args[0]) ? namespaceArg(args[0]) : namespaceArg(args[1]),
  loadTranslator: (args) => namespaceArg(args[1]),
};

/** null: no namespace (the catalog root); undefined never returned here. */
function namespaceArg(arg: ts.Expression | undefined): ts.Expression | null {
  if (!arg) return null;
  if (ts.isObjectLiteralExpression(arg)) {
    for (const p of arg.properties) {
      if (ts.isPropertyAssignment(p) && propName(p.name) === "namespace") return p.initializer;
      if (ts.isShorthandPropertyAssignment(p) && p.name.text === "namespace") return p.name;
    }
    return null;
  }
  return arg;
}

function propName(name: ts.PropertyName | ts.BindingName): string | undefined {
  if (ts.isIdentifier(name) || ts.isStringLiteral(name) || ts.isNumericLiteral(name)) return name.text;
  if (ts.isComputedPropertyName(name) && ts.isStringLiteralLike(name.expression)) return name.expression.text;
  return undefined;
}

function unwrap(e: ts.Expression): ts.Expression {
  while (
    ts.isParenthesizedExpression(e) ||
    ts.isAsExpression(e) ||
    ts.isSatisfiesExpression(e) ||
    ts.isNonNullExpression(e) ||
    ts.isTypeAssertionExpression(e) ||
    ts.isAwaitExpression(e)
  )
    e = e.expression;
  return e;
}

function isFunctionNode(n: ts.Node): n is ts.FunctionLikeDeclaration {
  return (
    ts.isFunctionDeclaration(n) || ts.isFunctionExpression(n) || ts.isArrowFunction(n) || ts.isMethodDeclaration(n)
  );
}

export function scanKeyUses(sources: SourceText[]): KeyUse[] {
  const files = new Map<string, ts.SourceFile>();
  for (const s of sources) {
    const kind = s.path.endsWith(".tsx") ? ts.ScriptKind.TSX : ts.ScriptKind.TS;
    files.set(s.path, ts.createSourceFile(s.path, s.text, ts.ScriptTarget.Latest, true, kind));
  }
  const fileOf = (n: ts.Node) => n.getSourceFile().fileName;

  // ---- names -------------------------------------------------------------------------------

  function resolveModule(from: string, spec: string): ts.SourceFile | undefined {
    let base: string;
    if (spec.startsWith("@/")) base = spec.slice(2);
    else if (spec.startsWith(".")) base = posix.join(posix.dirname(from), spec);
    else return undefined;
    for (const candidate of [base, `${base}.ts`, `${base}.tsx`, `${base}/index.ts`, `${base}/index.tsx`]) {
      const f = files.get(candidate);
      if (f) return f;
    }
    return undefined;
  }

  function fromBinding(b: ts.BindingName, owner: ts.Node, name: string): ts.Node | undefined {
    if (ts.isIdentifier(b)) return b.text === name ? owner : undefined;
    for (const el of b.elements) {
      if (ts.isOmittedExpression(el)) continue;
      const hit = fromBinding(el.name, el, name);
      if (hit) return hit;
    }
    return undefined;
  }

  /** A declaration of `name` made directly in `scope` (types: type aliases and interfaces only). */
  function declaredIn(scope: ts.Node, name: string, types: boolean): ts.Node | undefined {
    if (isFunctionNode(scope) && !types) {
      for (const p of scope.parameters) {
        const hit = fromBinding(p.name, p, name);
        if (hit) return hit;
      }
    }
    if ((ts.isForOfStatement(scope) || ts.isForInStatement(scope) || ts.isForStatement(scope)) && !types) {
      const init = scope.initializer;
      if (init && ts.isVariableDeclarationList(init))
        for (const d of init.declarations) {
          const hit = fromBinding(d.name, d, name);
          if (hit) return hit;
        }
    }
    if (ts.isCatchClause(scope) && scope.variableDeclaration && !types)
      return fromBinding(scope.variableDeclaration.name, scope.variableDeclaration, name);
    const statements =
      ts.isSourceFile(scope) ||
      ts.isBlock(scope) ||
      ts.isModuleBlock(scope) ||
      ts.isCaseClause(scope) ||
      ts.isDefaultClause(scope)
        ? scope.statements
        : undefined;
    if (!statements) return undefined;
    for (const st of statements) {
      if (types) {
        if ((ts.isTypeAliasDeclaration(st) || ts.isInterfaceDeclaration(st)) && st.name.text === name) return st;
      } else if (ts.isVariableStatement(st)) {
        for (const d of st.declarationList.declarations) {
          const hit = fromBinding(d.name, d, name);
          if (hit) return hit;
        }
      } else if (
        (ts.isFunctionDeclaration(st) || ts.isClassDeclaration(st) || ts.isEnumDeclaration(st)) &&
        st.name?.text === name
      ) {
        return st;
      }
      if (ts.isImportDeclaration(st) && st.importClause) {
        const clause = st.importClause;
        if (clause.name?.text === name) return clause;
        const named = clause.namedBindings;
        if (named && ts.isNamedImports(named)) for (const el of named.elements) if (el.name.text === name) return el;
      }
    }
    return undefined;
  }

  /** The declaration an identifier refers to, following imports between scanned files. */
  function declarationOf(id: ts.Identifier, types = false): ts.Node | undefined {
    for (let scope: ts.Node | undefined = id.parent; scope; scope = scope.parent) {
      const hit = declaredIn(scope, id.text, types);
      if (hit) return followImport(hit, types, 0);
    }
    return undefined;
  }

  function exportedFrom(file: ts.SourceFile, name: string, types: boolean, depth: number): ts.Node | undefined {
    if (depth > 8) return undefined;
    const own = declaredIn(file, name, types);
    if (own) return followImport(own, types, depth + 1);
    for (const st of file.statements) {
      if (!ts.isExportDeclaration(st) || !st.moduleSpecifier || !ts.isStringLiteral(st.moduleSpecifier)) continue;
      const target = resolveModule(file.fileName, st.moduleSpecifier.text);
      if (!target) continue;
      if (!st.exportClause) {
        const hit = exportedFrom(target, name, types, depth + 1);
        if (hit) return hit;
      } else if (ts.isNamedExports(st.exportClause)) {
        for (const el of st.exportClause.elements)
          if (el.name.text === name) return exportedFrom(target, (el.propertyName ?? el.name).text, types, depth + 1);
      }
    }
    return undefined;
  }

  function followImport(decl: ts.Node, types: boolean, depth: number): ts.Node | undefined {
    if (!ts.isImportSpecifier(decl)) return decl;
    const spec = decl.parent.parent.parent.moduleSpecifier;
    if (!ts.isStringLiteral(spec)) return undefined;
    const target = resolveModule(fileOf(decl), spec.text);
    if (!target) return undefined;
    return exportedFrom(target, (decl.propertyName ?? decl.name).text, types, depth);
  }

  function functionOf(callee: ts.Expression): ts.FunctionLikeDeclaration | undefined {
    const e = unwrap(callee);
    if (!ts.isIdentifier(e)) return undefined;
    const decl = declarationOf(e);
    if (!decl) return undefined;
    if (ts.isFunctionDeclaration(decl)) return decl;
    if (ts.isVariableDeclaration(decl) && decl.initializer) {
      const init = unwrap(decl.initializer);
      if (ts.isArrowFunction(init) || ts.isFunctionExpression(init)) return init;
    }
    return undefined;
  }

  // ---- values ------------------------------------------------------------------------------

  const active = new Set<ts.Node>();

  function union(parts: Val[][]): Val[] {
    const out: Val[] = [];
    const seen = new Set<Val>();
    for (const part of parts)
      for (const v of part) {
        if (seen.has(v)) continue;
        seen.add(v);
        out.push(v);
        if (out.length > MAX_VALUES) return [UNKNOWN];
      }
    return out;
  }

  function guarded(node: ts.Node, depth: number, f: () => Val[]): Val[] {
    if (depth > MAX_DEPTH || active.has(node)) return [UNKNOWN];
    active.add(node);
    try {
      return f();
    } finally {
      active.delete(node);
    }
  }

  function concat(left: Val[], right: Val[]): Val[] {
    const out: Val[] = [];
    for (const a of left)
      for (const b of right) {
        out.push(`${typeof a === "string" ? a : "*"}${typeof b === "string" ? b : "*"}`);
        if (out.length > MAX_VALUES) return [UNKNOWN];
      }
    return union([out]);
  }

  function elementsOf(values: Val[]): Val[] {
    return union(values.map((v) => (typeof v === "object" && "elements" in v ? v.elements : [UNKNOWN])));
  }

  function property(values: Val[], keys: Val[] | undefined, depth: number): Val[] {
    return union(
      values.map((v) => {
        if (typeof v === "object" && "elements" in v) return v.elements; // a list read by index
        if (typeof v !== "object") return [UNKNOWN];
        return propertyOfObject(v, keys, depth);
      }),
    );
  }

  /** Values of an object literal's properties `keys` (all of them when the key is unknown). */
  function propertyOfObject(obj: ts.ObjectLiteralExpression, keys: Val[] | undefined, depth: number): Val[] {
    const wanted = keys && keys.every((k) => typeof k === "string") ? new Set(keys as string[]) : undefined;
    const parts: Val[][] = [];
    for (const p of obj.properties) {
      if (ts.isSpreadAssignment(p)) {
        parts.push(property(evalExpr(p.expression, depth + 1), keys, depth + 1));
        continue;
      }
      const name = p.name ? propName(p.name) : undefined;
      if (wanted && (name === undefined || !wanted.has(name))) continue;
      if (ts.isPropertyAssignment(p)) parts.push(evalExpr(p.initializer, depth + 1));
      else if (ts.isShorthandPropertyAssignment(p)) parts.push(evalExpr(p.name, depth + 1));
      else parts.push([UNKNOWN]);
    }
    return union(parts);
  }

  function keysOf(values: Val[]): Val[] {
    return union(
      values.map((v) => {
        if (typeof v !== "object" || "elements" in v) return [UNKNOWN];
        return v.properties.map((p) =>
          ts.isPropertyAssignment(p) || ts.isShorthandPropertyAssignment(p) ? (propName(p.name) ?? UNKNOWN) : UNKNOWN,
        );
      }),
    );
  }

  function returnedBy(fn: ts.FunctionLikeDeclaration, depth: number): Val[] {
    const body = fn.body;
    if (!body) return [UNKNOWN];
    if (!ts.isBlock(body)) return evalExpr(body, depth + 1);
    const parts: Val[][] = [];
    const visit = (n: ts.Node) => {
      if (isFunctionNode(n)) return;
      if (ts.isReturnStatement(n)) parts.push(n.expression ? evalExpr(n.expression, depth + 1) : [UNKNOWN]);
      else ts.forEachChild(n, visit);
    };
    ts.forEachChild(body, visit);
    return parts.length ? union(parts) : [UNKNOWN];
  }

  function evalExpr(expr: ts.Expression, depth = 0): Val[] {
    if (depth > MAX_DEPTH) return [UNKNOWN];
    const e = unwrap(expr);
    if (ts.isStringLiteralLike(e)) return [e.text];
    // no value at all: not a key (x ?? "fallback" keeps only the fallback)
    if (e.kind === ts.SyntaxKind.NullKeyword || (ts.isIdentifier(e) && e.text === "undefined")) return [];
    if (ts.isTemplateExpression(e)) {
      let out: Val[] = [e.head.text];
      for (const span of e.templateSpans)
        out = concat(concat(out, evalExpr(span.expression, depth + 1)), [span.literal.text]);
      return out;
    }
    if (ts.isConditionalExpression(e))
      return union([evalExpr(e.whenTrue, depth + 1), evalExpr(e.whenFalse, depth + 1)]);
    if (ts.isBinaryExpression(e)) {
      const op = e.operatorToken.kind;
      if (op === ts.SyntaxKind.QuestionQuestionToken || op === ts.SyntaxKind.BarBarToken)
        return union([evalExpr(e.left, depth + 1), evalExpr(e.right, depth + 1)]);
      if (op === ts.SyntaxKind.AmpersandAmpersandToken) return evalExpr(e.right, depth + 1);
      if (op === ts.SyntaxKind.PlusToken) return concat(evalExpr(e.left, depth + 1), evalExpr(e.right, depth + 1));
      return [UNKNOWN];
    }
    if (ts.isObjectLiteralExpression(e)) return [e];
    if (ts.isArrayLiteralExpression(e))
      return [
        {
          elements: union(
            e.elements.map((el) =>
              ts.isSpreadElement(el) ? elementsOf(evalExpr(el.expression, depth + 1)) : evalExpr(el, depth + 1),
            ),
          ),
        },
      ];
    if (ts.isIdentifier(e)) {
      const decl = declarationOf(e);
      return decl ? guarded(decl, depth, () => valueOfDeclaration(decl, depth + 1)) : [UNKNOWN];
    }
    if (ts.isPropertyAccessExpression(e)) return property(evalExpr(e.expression, depth + 1), [e.name.text], depth + 1);
    if (ts.isElementAccessExpression(e)) {
      const keys = evalExpr(e.argumentExpression, depth + 1);
      return property(evalExpr(e.expression, depth + 1), keys.includes(UNKNOWN) ? undefined : keys, depth + 1);
    }
    if (ts.isCallExpression(e)) {
      const callee = unwrap(e.expression);
      if (
        ts.isPropertyAccessExpression(callee) &&
        ts.isIdentifier(callee.expression) &&
        callee.expression.text === "Object" &&
        e.arguments[0]
      ) {
        const target = evalExpr(e.arguments[0], depth + 1);
        if (callee.name.text === "keys") return [{ elements: keysOf(target) }];
        if (callee.name.text === "values") return [{ elements: property(target, undefined, depth + 1) }];
        return [UNKNOWN];
      }
      const fn = functionOf(callee);
      return fn ? guarded(fn, depth, () => returnedBy(fn, depth + 1)) : [UNKNOWN];
    }
    return [UNKNOWN];
  }

  function valueOfDeclaration(decl: ts.Node, depth: number): Val[] {
    if (ts.isVariableDeclaration(decl)) {
      const list = decl.parent;
      if (!ts.isVariableDeclarationList(list)) return [UNKNOWN];
      const loop = list.parent;
      if (ts.isForOfStatement(loop)) return elementsOf(evalExpr(loop.expression, depth));
      const parts: Val[][] = [decl.initializer ? evalExpr(decl.initializer, depth) : []];
      if (!(list.flags & ts.NodeFlags.Const)) parts.push(assignedTo(decl, depth));
      return union(parts);
    }
    if (ts.isParameter(decl)) return parameterValues(decl, depth);
    if (ts.isBindingElement(decl)) {
      const pattern = decl.parent;
      const owner = pattern.parent;
      let source: Val[];
      if (ts.isVariableDeclaration(owner) || ts.isParameter(owner) || ts.isBindingElement(owner))
        source = guarded(owner, depth, () => valueOfDeclaration(owner, depth + 1));
      else source = [UNKNOWN];
      let values: Val[];
      if (ts.isObjectBindingPattern(pattern)) {
        const name = propName(decl.propertyName ?? decl.name);
        values = name === undefined ? [UNKNOWN] : property(source, [name], depth);
        if (values.includes(UNKNOWN) && ts.isParameter(owner) && owner.type && name !== undefined) {
          const typed = memberType(owner.type, name, depth);
          if (!typed.includes(UNKNOWN)) values = typed;
        }
      } else {
        values = elementsOf(source);
      }
      return union([values, decl.initializer ? evalExpr(decl.initializer, depth) : []]);
    }
    return [UNKNOWN];
  }

  /** let/var: every value assigned to the same variable in its file. */
  function assignedTo(decl: ts.VariableDeclaration, depth: number): Val[] {
    const parts: Val[][] = [];
    const visit = (n: ts.Node) => {
      if (
        ts.isBinaryExpression(n) &&
        n.operatorToken.kind === ts.SyntaxKind.EqualsToken &&
        ts.isIdentifier(n.left) &&
        ts.isIdentifier(decl.name) &&
        n.left.text === decl.name.text &&
        declarationOf(n.left) === decl
      )
        parts.push(evalExpr(n.right, depth + 1));
      ts.forEachChild(n, visit);
    };
    visit(decl.getSourceFile());
    return union(parts);
  }

  function parameterValues(p: ts.ParameterDeclaration, depth: number): Val[] {
    const fn = p.parent;
    const call = fn.parent;
    // items.map((item) => ...): the items of the list
    if (
      (ts.isArrowFunction(fn) || ts.isFunctionExpression(fn)) &&
      fn.parameters[0] === p &&
      call &&
      ts.isCallExpression(call) &&
      call.arguments[0] === fn &&
      ts.isPropertyAccessExpression(call.expression) &&
      ITERATING_METHODS.has(call.expression.name.text)
    ) {
      const items = elementsOf(evalExpr(call.expression.expression, depth));
      if (!items.includes(UNKNOWN)) return items;
    }
    const typed: Val[] = p.type ? evalType(p.type, depth) : [UNKNOWN];
    return union([typed, p.initializer ? evalExpr(p.initializer, depth) : []]);
  }

  // ---- types (literal unions only) ---------------------------------------------------------

  function typeDeclaration(name: ts.EntityName): ts.Node | undefined {
    return ts.isIdentifier(name) ? declarationOf(name, true) : undefined;
  }

  function evalType(t: ts.TypeNode, depth: number): Val[] {
    if (depth > MAX_DEPTH) return [UNKNOWN];
    if (ts.isParenthesizedTypeNode(t)) return evalType(t.type, depth + 1);
    if (ts.isLiteralTypeNode(t)) return ts.isStringLiteral(t.literal) ? [t.literal.text] : [UNKNOWN];
    if (ts.isUnionTypeNode(t)) return union(t.types.map((x) => evalType(x, depth + 1)));
    if (ts.isTypeReferenceNode(t)) {
      const decl = typeDeclaration(t.typeName);
      if (decl && ts.isTypeAliasDeclaration(decl)) return guarded(decl, depth, () => evalType(decl.type, depth + 1));
      return [UNKNOWN];
    }
    if (ts.isIndexedAccessTypeNode(t)) {
      // (typeof LIST)[number] and (typeof MAP)[keyof typeof MAP]
      let obj = t.objectType;
      while (ts.isParenthesizedTypeNode(obj)) obj = obj.type;
      if (ts.isTypeQueryNode(obj) && ts.isIdentifier(obj.exprName))
        return property(evalExpr(obj.exprName, depth + 1), undefined, depth + 1);
      return [UNKNOWN];
    }
    if (ts.isTypeOperatorNode(t) && t.operator === ts.SyntaxKind.KeyOfKeyword) {
      let inner = t.type;
      while (ts.isParenthesizedTypeNode(inner)) inner = inner.type;
      if (ts.isTypeQueryNode(inner) && ts.isIdentifier(inner.exprName))
        return keysOf(evalExpr(inner.exprName, depth + 1));
      return [UNKNOWN];
    }
    return [UNKNOWN];
  }

  /** The values of property `name` of a props type: a type literal, an interface, an alias or an intersection. */
  function memberType(t: ts.TypeNode, name: string, depth: number): Val[] {
    if (depth > MAX_DEPTH) return [UNKNOWN];
    let members: ts.NodeArray<ts.TypeElement> | undefined;
    if (ts.isTypeLiteralNode(t)) members = t.members;
    else if (ts.isIntersectionTypeNode(t)) {
      for (const part of t.types) {
        const v = memberType(part, name, depth + 1);
        if (!v.includes(UNKNOWN)) return v;
      }
      return [UNKNOWN];
    } else if (ts.isTypeReferenceNode(t)) {
      const decl = typeDeclaration(t.typeName);
      if (decl && ts.isInterfaceDeclaration(decl)) members = decl.members;
      else if (decl && ts.isTypeAliasDeclaration(decl)) return memberType(decl.type, name, depth + 1);
    }
    for (const m of members ?? [])
      if (ts.isPropertySignature(m) && m.type && propName(m.name) === name) return evalType(m.type, depth + 1);
    return [UNKNOWN];
  }

  // ---- translators -------------------------------------------------------------------------

  /** Parameters and destructured props that receive a translator, with its namespaces. */
  const received = new Map<ts.Node, Set<Val>>();

  function namespacesOf(id: ts.Identifier): Val[] | undefined {
    const decl = declarationOf(id);
    if (!decl) return undefined;
    const passed = received.get(decl);
    if (passed) return [...passed];
    if (!ts.isVariableDeclaration(decl) || !decl.initializer) return undefined;
    let init = unwrap(decl.initializer);
    // const t = useMemo(() => createTranslator(...), [...])
    if (ts.isCallExpression(init) && ts.isIdentifier(init.expression) && init.expression.text === "useMemo") {
      const fn = init.arguments[0];
      if (fn && ts.isArrowFunction(fn) && !ts.isBlock(fn.body)) init = unwrap(fn.body);
    }
    if (!ts.isCallExpression(init)) return undefined;
    const callee = unwrap(init.expression);
    const name = ts.isIdentifier(callee)
      ? callee.text
      : ts.isPropertyAccessExpression(callee)
        ? callee.name.text
        : undefined;
    const factory = name ? FACTORIES[name] : undefined;
    if (!factory) return undefined;
    const ns = factory(init.arguments);
    return ns ? evalExpr(ns) : [""];
  }

  function receive(target: ts.Node | undefined, namespaces: Val[]): boolean {
    if (!target) return false;
    let set = received.get(target);
    if (!set) received.set(target, (set = new Set()));
    const before = set.size;
    for (const ns of namespaces) set.add(ns);
    return set.size !== before;
  }

  /** Hands translators passed to helper functions (fn(t)) and components (<X t={t} />) on to their parameters. */
  function propagate(node: ts.Node): boolean {
    let changed = false;
    if (ts.isCallExpression(node)) {
      node.arguments.forEach((arg, i) => {
        const a = unwrap(arg);
        const ns = ts.isIdentifier(a) ? namespacesOf(a) : undefined;
        if (!ns) return;
        const fn = functionOf(node.expression);
        const p = fn?.parameters[i];
        if (p && ts.isIdentifier(p.name)) changed = receive(p, ns) || changed;
      });
    } else if (
      ts.isJsxAttribute(node) &&
      node.initializer &&
      ts.isJsxExpression(node.initializer) &&
      node.initializer.expression
    ) {
      const a = unwrap(node.initializer.expression);
      const ns = ts.isIdentifier(a) ? namespacesOf(a) : undefined;
      const tag = node.parent.parent.tagName;
      const fn = ns && ts.isIdentifier(tag) ? functionOf(tag) : undefined;
      const props = fn?.parameters[0];
      if (ns && props && ts.isObjectBindingPattern(props.name)) {
        const attr = propName(node.name as ts.Identifier);
        const el = props.name.elements.find((b) => propName(b.propertyName ?? b.name) === attr);
        changed = receive(el, ns) || changed;
      }
    }
    ts.forEachChild(node, (child) => {
      changed = propagate(child) || changed;
    });
    return changed;
  }

  for (let round = 0; round < 10; round++) {
    let changed = false;
    for (const f of files.values()) changed = propagate(f) || changed;
    if (!changed) break;
  }

  /** t(k) under `t.has(k) ? ... :`, `if (t.has(k))` or `t.has(k) && ...`: the code copes with a missing k. */
  function probedFirst(call: ts.CallExpression, translator: ts.Identifier): boolean {
    const keyText = call.arguments[0]!.getText();
    const probes = (condition: ts.Node): boolean => {
      if (
        ts.isCallExpression(condition) &&
        ts.isPropertyAccessExpression(condition.expression) &&
        condition.expression.name.text === "has" &&
        ts.isIdentifier(condition.expression.expression) &&
        condition.expression.expression.text === translator.text &&
        condition.arguments[0]?.getText() === keyText
      )
        return true;
      return ts.forEachChild(condition, probes) ?? false;
    };
    for (
      let child: ts.Node = call, parent = call.parent;
      parent && !isFunctionNode(parent);
      child = parent, parent = parent.parent
    ) {
      if (ts.isConditionalExpression(parent) && parent.whenTrue === child && probes(parent.condition)) return true;
      if (ts.isIfStatement(parent) && parent.thenStatement === child && probes(parent.expression)) return true;
      if (
        ts.isBinaryExpression(parent) &&
        parent.operatorToken.kind === ts.SyntaxKind.AmpersandAmpersandToken &&
        parent.right === child &&
        probes(parent.left)
      )
        return true;
    }
    return false;
  }

  const uses: KeyUse[] = [];
  const collect = (node: ts.Node) => {
    if (ts.isCallExpression(node) && node.arguments[0]) {
      const callee = unwrap(node.expression);
      let id: ts.Identifier | undefined;
      let kind: KeyUse["kind"] | undefined;
      if (ts.isIdentifier(callee)) {
        id = callee;
        kind = "text";
      } else if (ts.isPropertyAccessExpression(callee) && ts.isIdentifier(callee.expression)) {
        id = callee.expression;
        const method = callee.name.text;
        kind = method === "rich" || method === "markup" ? "text" : method === "raw" ? "raw" : undefined;
      }
      const namespaces = id && kind ? namespacesOf(id) : undefined;
      if (namespaces && kind && id && !probedFirst(node, id)) {
        const sf = node.getSourceFile();
        const line = sf.getLineAndCharacterOfPosition(node.getStart(sf)).line + 1;
        const keys = evalExpr(node.arguments[0]);
        for (const ns of namespaces)
          for (const key of keys) {
            const k = typeof key === "string" ? key : "*";
            const n = typeof ns === "string" ? ns : "*";
            uses.push({ file: sf.fileName, line, path: n ? `${n}.${k}` : k, kind });
          }
      }
    }
    ts.forEachChild(node, collect);
  };
  for (const f of files.values()) collect(f);
  return uses;
}

// ---- checking against a catalog -----------------------------------------------------------

export function lookup(catalog: unknown, path: string): unknown {
  let node = catalog;
  for (const segment of path.split(".")) {
    if (typeof node !== "object" || node === null || Array.isArray(node) || !(segment in node)) return undefined;
    node = (node as Record<string, unknown>)[segment];
  }
  return node;
}

/** Every dotted path of the catalog (inner objects included) with its value. */
export function catalogPaths(catalog: unknown, prefix = "", out = new Map<string, unknown>()): Map<string, unknown> {
  if (typeof catalog !== "object" || catalog === null || Array.isArray(catalog)) return out;
  for (const [segment, value] of Object.entries(catalog)) {
    const path = prefix ? `${prefix}.${segment}` : segment;
    out.set(path, value);
    catalogPaths(value, path, out);
  }
  return out;
}

const fits = (kind: KeyUse["kind"], value: unknown) =>
  kind === "raw" ? value !== undefined : typeof value === "string";

/**
 * The uses the catalog cannot serve, as "Namespace.key (file:line)". A use with "*" parts must
 * match at least one entry; a use that is "*" through and through cannot be checked and passes.
 */
export function missingKeys(uses: KeyUse[], catalog: unknown): string[] {
  const paths = catalogPaths(catalog);
  const out = new Set<string>();
  for (const use of uses) {
    if (/^[*.]*$/.test(use.path)) continue;
    let ok: boolean;
    if (!use.path.includes("*")) ok = fits(use.kind, lookup(catalog, use.path));
    else {
      const re = new RegExp(
        `^${use.path
          .split("*")
          .map((s) => s.replace(/[.+?^${}()|[\]\\]/g, "\\$&"))
          .join(".+")}$`,
      );
      ok = [...paths].some(([path, value]) => re.test(path) && fits(use.kind, value));
    }
    if (!ok) out.add(`${use.path} (${use.file}:${use.line})`);
  }
  return [...out].sort();
}
