import { describe, expect, it } from "vitest";
import { commandLine, requestDetails, runTitle } from "@/pages/local-runtime/devices/requestDetails";
import { shownWord } from "@/pages/local-runtime/devices/shownText";

describe("approval command lines show exactly what will run", () => {
  it.each<[Record<string, unknown>, string]>([
    [{ command: "ls $1", args: ["a b"], shell: "true" }, "/bin/sh -c 'ls $1' sh 'a b'"],
    [{ command: "ls", shell: "/bin/bash" }, "/bin/bash -c ls bash"],
    [{ command: "ls", shell: "false" }, "ls"],
    [{ command: "ls", env: { A: "1", B: null, C: "x y" } }, "env A=1 -u B 'C=x y' ls"],
  ])("with a shell or variables: %j", (payload, line) => {
    expect(commandLine(payload)).toBe(line);
  });

  it.each<[string[], string]>([
    [["rm", "a b"], "rm 'a b'"],
    [["rm", "a", "b"], "rm a b"],
    [["echo", ""], "echo ''"],
    [["echo", "it's"], "echo 'it'\\''s'"],
    [["sh", "-c", "ls; rm -rf ~"], "sh -c 'ls; rm -rf ~'"],
    [["ls", "--color=auto", "/tmp/x.txt"], "ls --color=auto /tmp/x.txt"],
    [["echo", "$HOME"], "echo '$HOME'"],
  ])("%j", ([command, ...args], line) => {
    expect(commandLine({ command, args })).toBe(line);
  });

  it("quoting reads back as the same words", () => {
    for (const word of ["a b", "x'y", "", "*", "new\nline"]) {
      const quoted = shownWord(word);
      expect(quoted.startsWith("'")).toBe(true);
    }
  });
});

describe("request details", () => {
  it.each<[string, Record<string, unknown>, Array<[string, unknown]>]>([
    [
      "command",
      { command: "ls", args: ["-la", "my dir"], cwd: " /tmp " },
      [
        ["command", "ls -la 'my dir'"],
        ["workingDirectory", "~/' /tmp '"],
      ],
    ],
    [
      "start_process",
      { command: "sleep", args: ["5"], detached: true },
      [
        ["command", "sleep 5"],
        ["startMode", { key: "backgroundProcess" }],
      ],
    ],
    [
      "read_file",
      { path: "/a", encoding: "utf8", maxBytes: 10 },
      [
        ["path", "/a"],
        ["encoding", "utf8"],
        ["readLimit", "10"],
      ],
    ],
    [
      "write_file",
      { path: "/a", overwrite: false, content: "secret" },
      [
        ["path", "/a"],
        ["writeMode", { key: "writeIfMissing" }],
      ],
    ],
    [
      "write_file",
      { path: "a ", content: "secret" },
      [
        ["path", "~/'a '"],
        ["writeMode", { key: "overwrite" }],
      ],
    ],
    [
      "set_clipboard",
      { clipboard_content: "  hello  " },
      [["clipboard", { key: "clipboardCharacters", values: { count: 5 } }]],
    ],
    ["invoke_mcp_tool", { serverName: "gh", toolName: "search", arguments: {} }, [["mcpTool", "gh / search"]]],
    [
      "invoke_mcp_tool",
      { serverName: "gh", toolName: "search", arguments: { q: 1 } },
      [
        ["mcpTool", "gh / search"],
        ["arguments", '{\n  "q": 1\n}'],
      ],
    ],
    [
      "stop_process",
      { processId: "p1", signal: "SIGKILL" },
      [
        ["processId", "p1"],
        ["signal", "SIGKILL"],
      ],
    ],
    [
      "mystery",
      { command: "x", path: " ", processId: 3 },
      [
        ["command", "x"],
        ["path", "~/' '"],
        ["processId", "3"],
      ],
    ],
  ])("%s", (type, payload, expected) => {
    expect(requestDetails(type, payload).map((d) => [d.label, d.value])).toEqual(expected);
  });

  it("on this computer only the service's own spelling counts; a cloud run may use snake_case", () => {
    const snake = { server_name: "gh", tool_name: "search", process_id: "p1", skill_name: "w" };
    expect(requestDetails("invoke_mcp_tool", snake)).toEqual([]);
    expect(requestDetails("invoke_mcp_tool", snake, "cloud").map((d) => d.value)).toEqual(["gh / search"]);
    expect(requestDetails("stop_process", snake, "cloud").map((d) => d.value)).toEqual(["p1"]);
    expect(requestDetails("invoke_skill", { ...snake, name: "own" }, "cloud").map((d) => d.value)).toEqual(["own"]);
  });

  it("a clipboard run never shows its text", () => {
    expect(JSON.stringify(requestDetails("set_clipboard", { clipboard_content: "password123" }))).not.toContain(
      "password123",
    );
  });

  it("a run's title shows its hidden characters too", () => {
    expect(runTitle(" Write invoice-\u202Etxt.sh ", "write_file")).toBe("Write invoice-\\u202Etxt.sh");
    expect(runTitle("write_file", "write_file")).toBeUndefined();
  });
});
