// Init script that stands in for the desktop shell's page scripts: the runtime marker, the internal
// bridge object and the global API object, with an HTTP module that sends through the page's own
// fetch (the shell shares its cookie jar with the webview). Calls are recorded for the tests.
export function nativeStandInScript({ platform = "linux", systemLocale = "en-US" } = {}) {
  return `(() => {
  const calls = [];
  window.__NORVANTA_TEST_CALLS__ = calls;
  const answers = {
    "set_shell_locale": (args) => ({ locale: args.locale }),
    "plugin:os|locale": () => ${JSON.stringify(systemLocale)},
    "plugin:event|listen": () => 1,
    "plugin:event|unlisten": () => null,
    "plugin:deep-link|get_current": () => null,
  };
  const invoke = (cmd, args) => {
    calls.push({ cmd, args: args ?? {} });
    const answer = answers[cmd];
    return answer ? Promise.resolve(answer(args ?? {})) : Promise.reject("command " + cmd + " not found");
  };
  window.__NORVANTA_RUNTIME__ = true;
  window.__NORVANTA_INTERNALS__ = {
    invoke,
    metadata: { currentWindow: { label: "main" } },
    os: { platform: ${JSON.stringify(platform)}, type: ${JSON.stringify(platform)} },
  };
  window.__NORVANTA__ = {
    core: { invoke },
    event: {
      listen: async () => () => {},
      once: async () => () => {},
    },
    os: {
      platform: () => ${JSON.stringify(platform)},
      type: () => ${JSON.stringify(platform)},
      locale: () => invoke("plugin:os|locale"),
    },
    http: {
      fetch: (input, init) => {
        calls.push({ cmd: "plugin:http|fetch", args: { url: String(input && input.url ? input.url : input) } });
        return window.fetch(input, { ...(init || {}), credentials: "include" });
      },
    },
    dialog: { confirm: async () => true },
    opener: { openUrl: async () => {} },
    deepLink: { getCurrent: async () => null, onOpenUrl: async () => () => {} },
  };
})();`;
}
