if (window.__NORVANTA__ && !window.__NORVANTA__.dialog) {
  const api = window.__NORVANTA__;
  const options = (o) => (typeof o === 'string' ? { title: o } : (o || {}));
  api.dialog = {
    confirm: (message, o) => {
      const opts = options(o);
      return api.core.invoke('plugin:dialog|confirm', {
        message: String(message), title: opts.title, kind: opts.kind,
        okButtonLabel: opts.okLabel, cancelButtonLabel: opts.cancelLabel,
      });
    },
    message: (message, o) => {
      const opts = options(o);
      return api.core.invoke('plugin:dialog|message', { message: String(message), title: opts.title, kind: opts.kind });
    },
  };
  // The page's prompts go to native dialogs; confirm answers asynchronously.
  window.alert = (message) => { api.dialog.message(message === undefined ? '' : message).catch(() => {}); };
  window.confirm = (message) => api.dialog.confirm(message === undefined ? '' : message);
}
