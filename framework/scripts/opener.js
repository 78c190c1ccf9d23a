if (window.__NORVANTA__ && !window.__NORVANTA__.opener) {
  const api = window.__NORVANTA__;
  api.opener = { openUrl: (url, openWith) => api.core.invoke('plugin:opener|open_url', { url: String(url), with: openWith }) };
  // A person's click on a link that opens a new window goes to the system's handler instead. A
  // click made by script is left to the engine, which opens a new window only on a person's
  // action, and once for it.
  const OPENABLE = ['http:', 'https:', 'mailto:', 'tel:'];
  document.addEventListener('click', (e) => {
    if (e.defaultPrevented || e.button !== 0 || !e.isTrusted) return;
    const link = e.target instanceof Element ? e.target.closest('a[href]') : null;
    if (!link) return;
    const newWindow = link.target === '_blank' || e.ctrlKey || e.shiftKey || e.metaKey;
    if (!newWindow) return;
    let url;
    try { url = new URL(link.href, location.href); } catch (_) { return; }
    if (!OPENABLE.includes(url.protocol)) return;
    e.preventDefault();
    api.opener.openUrl(url.href).catch((err) => console.error('Failed to open link:', err));
  }, true);
}
