// Nothing leaves the service before what led to it is saved: a reply's first byte (and every
// later frame of a stream) and every socket message wait for the commit of what the request or
// connection touched. When saving fails the peer gets no answer that claims success: the
// connection is dropped.

// Wraps `res` so that its header and body writes commit `tracker` first (unless the pipeline
// already committed and sealed it).
export function guardResponse(persistence, tracker, res) {
  const wrap = (name) => {
    const original = res[name];
    if (typeof original !== 'function') return;
    res[name] = function guarded(...args) {
      if (!tracker.sealed && !res.destroyed) {
        try {
          persistence.commit(tracker, persistence.currentTracker());
        } catch (err) {
          console.error(`norvanta-cloud: could not save changes, reply dropped: ${err?.message ?? err}`);
          res.destroy();
          return name === 'write' ? false : res;
        }
      }
      return original.apply(this, args);
    };
  };
  for (const name of ['writeHead', 'flushHeaders', 'write', 'end']) wrap(name);
  res.on('close', () => {
    tracker.open = false;
  });
}

// Wraps a WebSocket: its listeners run with `tracker` collecting what they touch and commit
// when they return; `send` commits first.
export function guardSocket(persistence, tracker, ws) {
  const save = () => {
    try {
      persistence.commit(tracker, persistence.currentTracker());
      return true;
    } catch (err) {
      console.error(`norvanta-cloud: could not save changes, socket closed: ${err?.message ?? err}`);
      ws.close(1011, 'storage_failed');
      return false;
    }
  };
  const send = ws.send;
  ws.send = function guardedSend(...args) {
    if (!save()) return undefined;
    return send.apply(this, args);
  };
  for (const name of ['on', 'addListener', 'once']) {
    const original = ws[name];
    ws[name] = function guardedListen(event, listener) {
      return original.call(this, event, function tracked(...args) {
        return persistence.track(tracker, () => {
          const result = listener.apply(this, args);
          save();
          return result;
        });
      });
    };
  }
  ws.on('close', () => {
    tracker.open = false;
  });
}
