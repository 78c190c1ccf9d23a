// The core page API, injected at document creation into every page of a window.
// Runs inside a function that provides `config` ({label, key, platform, type}) and the
// web channel client `QWebChannel`.
if (!window.__NORVANTA_INTERNALS__) {
  const calls = new Map();
  const handlers = new Map();
  const queued = [];
  let bridge = null;
  let nextCall = 1;
  let nextHandler = 1;

  // This document's own token: it names the document to the bridge, and answers and events
  // that carry another one (an earlier document's, arriving while this one starts) are not ours.
  const random32 = () => {
    try { return crypto.getRandomValues(new Uint32Array(1))[0]; } catch (_) { return Math.floor(Math.random() * 2 ** 32); }
  };
  const documentToken = Array.from({ length: 4 }, () => random32().toString(16).padStart(8, '0')).join('');

  const settle = (id, ok, json) => {
    const call = calls.get(id);
    if (!call) return;
    calls.delete(id);
    let value = null;
    try { value = JSON.parse(json); } catch (_) { value = json; }
    if (ok) call.resolve(value); else call.reject(value);
  };

  const transport = window.qt && window.qt.webChannelTransport;
  if (transport) {
    const channel = new QWebChannel(transport, (ready) => {
      bridge = ready.objects.norvanta;
      // The first message of this document: from here on the bridge answers this document only.
      bridge.attach(documentToken);
      bridge.reply.connect((id, ok, json, document) => {
        if (document === documentToken) settle(id, ok, json);
      });
      bridge.event.connect((name, payloadJson, targetsJson, document) => {
        if (document !== documentToken) return;
        let payload = null;
        let targets = [];
        try { payload = JSON.parse(payloadJson); } catch (_) { payload = null; }
        try { targets = JSON.parse(targetsJson); } catch (_) { targets = []; }
        for (const [eventId, handlerId] of targets) {
          const handler = handlers.get(handlerId);
          if (handler) {
            try { handler({ event: name, id: eventId, payload }); } catch (e) { console.error(e); }
          }
        }
      });
      for (const send of queued.splice(0)) send();
    });
    // The engine hands a channel answer to whatever document is current when it arrives, so the
    // answer to a message the previous document sent just before it left can reach this one,
    // under that document's message number. This document numbers its own messages from a random
    // start (the channel's first, its set-up, is already out), so no such number is one of its
    // own, and an answer to a number it never sent is dropped instead of breaking the channel.
    channel.execId = random32() * 256;
    const handleResponse = channel.handleResponse;
    channel.handleResponse = (message) => {
      if (message && Object.prototype.hasOwnProperty.call(channel.execCallbacks, message.id)) handleResponse(message);
    };
  }

  const invoke = (cmd, args) => new Promise((resolve, reject) => {
    const id = nextCall++;
    calls.set(id, { resolve, reject });
    let text;
    try { text = JSON.stringify(args === undefined || args === null ? {} : args); } catch (e) { calls.delete(id); reject(String(e)); return; }
    // An answer given at once comes back as the call's own value, marked "now"; a later one as
    // `reply`. Only the marker counts: an engine may hand an empty value over as [] or null.
    const answered = (answer) => {
      if (answer && typeof answer === 'object' && answer.now === true) settle(id, answer.ok === true, answer.json);
    };
    const send = () => bridge.invoke(config.key, String(cmd), text, id, answered);
    if (bridge) send(); else if (transport) queued.push(send); else { calls.delete(id); reject('native bridge unavailable'); }
  });

  const listen = async (event, handler) => {
    const handlerId = nextHandler++;
    handlers.set(handlerId, handler);
    let eventId;
    try {
      eventId = await invoke('plugin:event|listen', { event, target: { kind: 'Any' }, handler: handlerId });
    } catch (e) {
      handlers.delete(handlerId);
      throw e;
    }
    let active = true;
    return () => {
      if (!active) return;
      active = false;
      handlers.delete(handlerId);
      invoke('plugin:event|unlisten', { event, eventId }).catch(() => {});
    };
  };

  const once = (event, handler) => {
    let unlisten = null;
    let done = false;
    const promise = listen(event, (e) => {
      if (done) return;
      done = true;
      if (unlisten) unlisten();
      handler(e);
    });
    return promise.then((u) => { unlisten = u; if (done) u(); return u; });
  };

  // The page's interface has started: a window waiting for its page to have something to show
  // shows now.
  const interfaceStarted = () => {
    const send = () => bridge.started(documentToken);
    if (bridge) send(); else if (transport) queued.push(send);
  };

  const os = { platform: config.platform, type: config.type };

  Object.defineProperty(window, '__NORVANTA_RUNTIME__', { value: true, configurable: false, writable: false });
  Object.defineProperty(window, '__NORVANTA_INTERNALS__', {
    value: Object.freeze({ invoke, interfaceStarted, metadata: { currentWindow: { label: config.label } }, os }),
    configurable: false, writable: false,
  });
  window.__NORVANTA__ = {
    core: { invoke },
    event: { listen, once },
  };

  // document.cookie on the app's own scheme: the engine keeps no cookies there, so the
  // page's own cookies live in local storage for this origin.
  if (location.protocol === config.scheme + ':') {
    const KEY = '__norvanta_cookies__';
    const load = () => { try { return JSON.parse(localStorage.getItem(KEY) || '{}'); } catch (_) { return {}; } };
    const live = (jar) => {
      const now = Date.now();
      for (const name of Object.keys(jar)) if (jar[name].expires !== null && jar[name].expires <= now) delete jar[name];
      return jar;
    };
    Object.defineProperty(Document.prototype, 'cookie', {
      configurable: true,
      get() {
        const jar = live(load());
        return Object.keys(jar).map((name) => (name ? name + '=' : '') + jar[name].value).join('; ');
      },
      set(text) {
        const parts = String(text).split(';');
        const first = parts.shift();
        const eq = first.indexOf('=');
        const name = (eq < 0 ? '' : first.slice(0, eq)).trim();
        const value = (eq < 0 ? first : first.slice(eq + 1)).trim();
        let expires = null;
        for (const part of parts) {
          const [k, ...rest] = part.split('=');
          const key = k.trim().toLowerCase();
          const v = rest.join('=').trim();
          if (key === 'max-age' && /^-?\d+$/.test(v)) expires = Date.now() + Number(v) * 1000;
          else if (key === 'expires' && expires === null) { const t = Date.parse(v); if (!Number.isNaN(t)) expires = t; }
        }
        const jar = live(load());
        if (expires !== null && expires <= Date.now()) delete jar[name];
        else jar[name] = { value, expires };
        try { localStorage.setItem(KEY, JSON.stringify(jar)); } catch (_) {}
      },
    });
  }
}
