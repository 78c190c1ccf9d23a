// The one pass rule of every axe-core scan, in the browser tests and in the program's window: the
// serious and critical violations of the page as it is, one "rule: element" each (none may remain).
// A function of the loaded axe-core object, evaluated inside the page: the file is read as one
// expression, never imported.
// eslint-disable-next-line @typescript-eslint/no-unused-expressions
(axe) =>
  axe
    .run(document, { resultTypes: ["violations"] })
    .then((result) =>
      result.violations
        .filter((v) => v.impact === "serious" || v.impact === "critical")
        .flatMap((v) => v.nodes.map((n) => v.id + ": " + n.target.join(" "))),
    );
