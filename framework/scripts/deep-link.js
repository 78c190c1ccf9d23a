if (window.__NORVANTA__ && !window.__NORVANTA__.deepLink) {
  const api = window.__NORVANTA__;
  api.deepLink = {
    getCurrent: () => api.core.invoke('plugin:deep-link|get_current'),
    onOpenUrl: (handler) => api.event.listen('deep-link://new-url', (e) => handler(e.payload)),
  };
}
