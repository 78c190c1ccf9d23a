if (window.__NORVANTA__ && !window.__NORVANTA__.fs) {
  const api = window.__NORVANTA__;
  const call = (command) => (path, options) => api.core.invoke('plugin:fs|' + command, { path, options });
  api.fs = { readFile: call('read_file'), readTextFile: call('read_text_file'), exists: call('exists') };
}
