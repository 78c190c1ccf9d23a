if (window.__NORVANTA__ && !window.__NORVANTA__.shell) {
  const api = window.__NORVANTA__;
  api.shell = { open: (path, openWith) => api.core.invoke('plugin:shell|open', { path, with: openWith }) };
}
