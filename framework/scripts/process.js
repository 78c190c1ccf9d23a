if (window.__NORVANTA__ && !window.__NORVANTA__.process) {
  const api = window.__NORVANTA__;
  api.process = {
    exit: (code) => api.core.invoke('plugin:process|exit', { code: code || 0 }),
    relaunch: () => api.core.invoke('plugin:process|restart'),
  };
}
