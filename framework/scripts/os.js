if (window.__NORVANTA__ && !window.__NORVANTA__.os) {
  const api = window.__NORVANTA__;
  const internals = window.__NORVANTA_INTERNALS__.os;
  api.os = {
    platform: () => internals.platform,
    type: () => internals.type,
    locale: () => api.core.invoke('plugin:os|locale'),
  };
}
