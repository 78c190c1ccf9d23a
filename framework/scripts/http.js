if (window.__NORVANTA__ && !window.__NORVANTA__.http) {
  const api = window.__NORVANTA__;
  const invoke = api.core.invoke;
  // The engine's own fetch, as it was when the page started: it reads the answers' bodies.
  const engineFetch = window.fetch.bind(window);

  // A request's body stays in the page (a Blob) until the module takes it, a piece at a time as
  // the transfer has room for it: the module runs bodyPiece(rid, offset) in the page, which gives
  // the piece at that offset as an ArrayBuffer (whose bytes reach the module as they are), or
  // false while the page is still reading it; the page then says fetch_body_ready once it has it.
  // A few pieces are read ahead, so that the page reads the next ones while the module takes one.
  // The module asks for the pieces in order from the start of each hop (a redirect that keeps the
  // body asks from its start again) and calls bodyDone(rid) once it wants no more.
  // A body of SAVED bytes or more goes to the module as an object URL instead, which the engine
  // saves for it without the bytes passing through the page; the page reads it only when the
  // module asks for pieces all the same (the copy could not be made).
  const PIECE = 64 << 10;
  const AHEAD = 4;
  const SAVED = 1 << 20;
  // rid -> { blob, pieces: offset -> ArrayBuffer, reading: offsets being read, next, round, asked }
  const bodies = new Map();
  const readAhead = (rid, body) => {
    while (body.pieces.size + body.reading.size < AHEAD && body.next < body.blob.size) {
      const start = body.next;
      const round = body.round;
      body.next = Math.min(start + PIECE, body.blob.size);
      body.reading.add(start);
      body.blob.slice(start, body.next).arrayBuffer().then(
        (bytes) => {
          if (bodies.get(rid) !== body || body.round !== round) return;
          body.reading.delete(start);
          body.pieces.set(start, bytes);
          if (body.asked) {
            body.asked = false;
            invoke('plugin:http|fetch_body_ready', { rid }).catch(() => {});
          }
          readAhead(rid, body);
        },
        () => {
          // A body that cannot be read ends the request (its answer is then "Request cancelled").
          if (bodies.get(rid) !== body) return;
          bodies.delete(rid);
          invoke('plugin:http|fetch_cancel', { rid }).catch(() => {});
        },
      );
    }
  };
  const bodyPiece = (rid, offset) => {
    const body = bodies.get(rid);
    if (!body) return null;
    const bytes = body.pieces.get(offset);
    if (bytes) {
      body.pieces.delete(offset);
      readAhead(rid, body);
      return bytes;
    }
    if (!body.reading.has(offset)) {
      // Wanted from somewhere else than the pieces at hand: read again from there.
      body.round++;
      body.pieces.clear();
      body.reading.clear();
      body.next = offset;
      readAhead(rid, body);
    }
    body.asked = true;
    return false;
  };
  const bodyDone = (rid) => {
    const body = bodies.get(rid);
    if (body && body.url) URL.revokeObjectURL(body.url);
    bodies.delete(rid);
  };
  // The page holds the body of request rid from now on: it reads its first pieces ahead, or says
  // at once that it holds it when the module saves it from its object URL.
  const takeBody = (rid, blob, url) => {
    const body = { blob, url, pieces: new Map(), reading: new Set(), next: 0, round: 0, asked: !url };
    bodies.set(rid, body);
    if (url) invoke('plugin:http|fetch_body_ready', { rid }).catch(() => {});
    else readAhead(rid, body);
  };
  const abortError = () => new DOMException('The user aborted a request.', 'AbortError');
  // A request that fails is a TypeError, as the engine's own fetch fails it; the module's reason
  // is its message. A request the module refused before it started says so (`sent` false): only
  // such a request may be sent another way; any other may have reached the service.
  const asError = (e) => (e instanceof Error ? e : new TypeError(typeof e === 'string' ? e : JSON.stringify(e)));
  const NULL_BODY = [101, 103, 204, 205, 304];

  // The cookies the native side lets this page read (the CSRF token) join the page's own
  // cookies as a request starts and as its answer arrives; null drops the page's copy.
  const takePageCookies = (answer) => {
    const cookies = answer && typeof answer === 'object' ? answer.pageCookies : null;
    if (!cookies || typeof cookies !== 'object') return;
    for (const [name, value] of Object.entries(cookies)) {
      document.cookie = value === null ? name + '=; Max-Age=0; Path=/' : name + '=' + value + '; Path=/';
    }
  };

  // A fetch with the browser's signature whose request travels through the native http module.
  const fetch = async (input, init) => {
    const options = init || {};
    const request = input instanceof Request ? input : null;
    const signal = options.signal || (request ? request.signal : undefined);
    if (signal && signal.aborted) throw abortError();

    const url = new URL(request ? request.url : String(input), location.href).href;
    const method = (options.method || (request ? request.method : 'GET')).toUpperCase();
    if (options.body !== undefined && options.body !== null && (method === 'GET' || method === 'HEAD')) {
      const error = new TypeError("Failed to execute 'fetch' on 'Window': Request with GET/HEAD method cannot have body.");
      error.sent = false;
      throw error;
    }
    const headers = new Headers(options.headers || (request ? request.headers : undefined));
    // The body stays in the page (a Blob) and goes to the module in pieces.
    let blob = null;
    const body = options.body !== undefined ? options.body : null;
    if (body !== null && body !== undefined) {
      const packed = new Response(body);
      const type = packed.headers.get('content-type');
      if (type && !headers.has('content-type')) headers.set('content-type', type);
      blob = await packed.blob();
    } else if (request && !['GET', 'HEAD'].includes(method)) {
      const whole = await request.clone().blob();
      if (whole.size) blob = whole;
    }

    let rid;
    let started;
    const bodyUrl = blob && blob.size >= SAVED ? URL.createObjectURL(blob) : undefined;
    try {
      started = await invoke('plugin:http|fetch', {
        clientConfig: { method, url, headers: [...headers.entries()], bodySize: blob ? blob.size : null, bodyUrl },
      });
      rid = started && typeof started === 'object' ? started.rid : started;
      takePageCookies(started);
    } catch (e) {
      if (bodyUrl) URL.revokeObjectURL(bodyUrl);
      // The module refused the request before it started: nothing of it left the program.
      const error = asError(e);
      error.sent = false;
      throw error;
    }
    if (blob && blob.size) takeBody(rid, blob, bodyUrl);
    // The answer's body reaches the page through the engine's own fetch, from a URL of its own
    // that the module serves for this request only: the engine reads it at its own pace and
    // the page's Response is built on the engine's stream. Its read starts at once, beside the
    // head's; the page's signal aborts it, and with it the request.
    const bodyAbort = new AbortController();
    const bodyLoad = engineFetch(started.bodyUrl, {
      signal: bodyAbort.signal, cache: 'no-store', credentials: 'omit', referrerPolicy: 'no-referrer',
    });
    bodyLoad.catch(() => {});
    const cancel = () => { bodyAbort.abort(); invoke('plugin:http|fetch_cancel', { rid }).catch(() => {}); };
    if (signal) {
      if (signal.aborted) { cancel(); throw abortError(); }
      signal.addEventListener('abort', cancel, { once: true });
    }

    let head;
    try {
      head = await invoke('plugin:http|fetch_send', { rid });
    } catch (e) {
      bodyAbort.abort();
      if (signal) signal.removeEventListener('abort', cancel);
      if (signal && signal.aborted) throw abortError();
      throw asError(e);
    }
    takePageCookies(head);

    let stream = null;
    if (!NULL_BODY.includes(head.status) && method !== 'HEAD') {
      let load;
      try {
        load = await bodyLoad;
      } catch (e) {
        if (signal) signal.removeEventListener('abort', cancel);
        if (signal && signal.aborted) throw abortError();
        // The page sees the engine's own failure; the log says where it failed.
        console.error('An answer came, its body could not be read: ' + String(e));
        throw new TypeError('Failed to fetch');
      }
      if (load.status !== 200 || !load.body) {
        cancel();
        console.error('An answer came, its body was refused: ' + load.status);
        throw new TypeError('Failed to fetch');
      }
      stream = load.body;
    } else {
      cancel();
    }
    // A Response made here takes a status of 200-599 only; one from the network has any three
    // digits, as the engine's own fetch shows them.
    const status = head.status >= 200 && head.status <= 599 ? head.status : 200;
    const response = new Response(stream, { status, statusText: head.statusText || '', headers: head.headers });
    if (status !== head.status) {
      Object.defineProperty(response, 'status', { value: head.status });
      Object.defineProperty(response, 'ok', { value: head.status >= 200 && head.status <= 299 });
    }
    Object.defineProperty(response, 'url', { value: head.url });
    Object.defineProperty(response, 'redirected', { value: head.url !== url });
    return response;
  };

  api.http = { fetch, bodyPiece, bodyDone };
}
