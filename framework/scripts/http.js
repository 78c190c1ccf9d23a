if (window.__NORVANTA__ && !window.__NORVANTA__.http) {
  const api = window.__NORVANTA__;
  const invoke = api.core.invoke;

  // A body goes to the module in pieces of PIECE bytes as base64, read from the Blob as one
  // stream. A piece's text stays below the size the page's script engine keeps apart as a large
  // object, so that every layer of the channel takes it on its plain paths, and it goes beside the
  // call's arguments, so that no layer escapes it within their text or parses it as JSON again. Several pieces are on their way at
  // once, so that the page reads and encodes the next ones while the module takes one and the
  // channel's round trips overlap.
  const PIECE = 64 << 10;
  const IN_FLIGHT = 16;
  // Base64 by a table of the 4,096 pairs of letters (twelve bits each), written as 16-bit units
  // into one buffer that the decoder reads as ASCII text: a third of the time of a byte string
  // made for btoa. A pair's two letters are put in through its bytes, so the order of a unit's
  // bytes does not matter. The buffers are filled and read in one go, never across an await, so
  // bodies sent at once can share them.
  const LETTERS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  const PAD = '='.charCodeAt(0);
  let pairs = null;
  let gathered = null;
  let units = null;
  const ascii = new TextDecoder();
  const base64Of = (parts) => {
    if (!pairs) {
      pairs = new Uint16Array(4096);
      const letters = new Uint8Array(pairs.buffer);
      for (let i = 0; i < 4096; i++) {
        letters[2 * i] = LETTERS.charCodeAt(i >> 6);
        letters[2 * i + 1] = LETTERS.charCodeAt(i & 63);
      }
      gathered = new Uint8Array(PIECE);
      units = new Uint16Array(Math.ceil(PIECE / 3) * 2);
    }
    let bytes = parts[0];
    if (parts.length > 1) {
      let size = 0;
      for (const part of parts) {
        gathered.set(part, size);
        size += part.length;
      }
      bytes = gathered.subarray(0, size);
    }
    const n = bytes.length;
    const whole = n - (n % 3);
    let at = 0;
    for (let i = 0; i < whole; i += 3) {
      const v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
      units[at++] = pairs[v >> 12];
      units[at++] = pairs[v & 4095];
    }
    const text = new Uint8Array(units.buffer, 0, 2 * (at + (whole < n ? 2 : 0)));
    if (whole < n) {
      const v = (bytes[whole] << 16) | (whole + 1 < n ? bytes[whole + 1] << 8 : 0);
      units[at++] = pairs[v >> 12];
      units[at++] = pairs[v & 4095];
      text[text.length - 1] = PAD;
      if (whole + 1 === n) text[text.length - 2] = PAD;
    }
    return ascii.decode(text);
  };
  // The body from `start` on, in pieces: next() gives the next piece's base64, null at the end.
  const piecesOf = (blob, start) => {
    const reader = blob.slice(start).stream().getReader();
    let chunk = new Uint8Array(0);
    let at = 0;
    return {
      async next() {
        const parts = [];
        let size = 0;
        while (size < PIECE) {
          if (at === chunk.length) {
            const { done, value } = await reader.read();
            if (done) break;
            chunk = value;
            at = 0;
            continue;
          }
          const part = chunk.subarray(at, at + PIECE - size);
          at += part.length;
          size += part.length;
          parts.push(part);
        }
        return size ? { size, data: base64Of(parts) } : null;
      },
      stop() { reader.cancel().catch(() => {}); },
    };
  };
  // Sends the body from `start` on as the module asks for it; the offset the module wants the
  // body from next when that is not where the pieces went on (a redirect that keeps the body
  // asks for it from its start again), null once it wants no more.
  const sendFrom = async (rid, blob, start) => {
    const pieces = piecesOf(blob, start);
    const sent = [];
    let offset = start;
    try {
      for (;;) {
        while (sent.length < IN_FLIGHT && offset < blob.size) {
          const piece = await pieces.next();
          if (!piece) break;
          const answer = invoke('plugin:http|fetch_send_body', { rid, offset }, piece.data);
          answer.catch(() => {});
          offset += piece.size;
          sent.push({ end: offset, answer });
        }
        if (!sent.length) return null;
        const { end, answer } = sent.shift();
        const reply = await answer;
        const wanted = reply && typeof reply === 'object' ? reply.next : null;
        if (typeof wanted !== 'number') return null;
        if (wanted !== end) return wanted;
      }
    } finally {
      pieces.stop();
    }
  };
  const sendBody = async (rid, blob) => {
    for (let start = 0; typeof start === 'number';) start = await sendFrom(rid, blob, start);
  };
  const fromBase64 = (text) => {
    const raw = atob(text);
    const bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
    return bytes;
  };
  const abortError = () => new DOMException('The user aborted a request.', 'AbortError');
  // A request that fails is a TypeError, as the engine's own fetch fails it; the module's reason
  // is its message.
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
    try {
      const started = await invoke('plugin:http|fetch', {
        clientConfig: { method, url, headers: [...headers.entries()], bodySize: blob ? blob.size : null },
      });
      rid = started && typeof started === 'object' ? started.rid : started;
      takePageCookies(started);
    } catch (e) {
      throw asError(e);
    }
    // A body that cannot be sent ends the request (its answer is then "Request cancelled").
    if (blob && blob.size) sendBody(rid, blob).catch(() => invoke('plugin:http|fetch_cancel', { rid }).catch(() => {}));
    const cancel = () => { invoke('plugin:http|fetch_cancel', { rid }).catch(() => {}); };
    if (signal) {
      if (signal.aborted) { cancel(); throw abortError(); }
      signal.addEventListener('abort', cancel, { once: true });
    }

    let head;
    try {
      head = await invoke('plugin:http|fetch_send', { rid });
    } catch (e) {
      if (signal) signal.removeEventListener('abort', cancel);
      if (signal && signal.aborted) throw abortError();
      throw asError(e);
    }
    if (signal) signal.removeEventListener('abort', cancel);
    takePageCookies(head);

    const bodyRid = head.rid;
    let finished = false;
    const cancelBody = () => { if (!finished) { finished = true; invoke('plugin:http|fetch_cancel_body', { rid: bodyRid }).catch(() => {}); } };
    let stream = null;
    if (!NULL_BODY.includes(head.status) && method !== 'HEAD') {
      stream = new ReadableStream({
        async pull(controller) {
          if (signal && signal.aborted) { cancelBody(); controller.error(abortError()); return; }
          try {
            const chunk = await invoke('plugin:http|fetch_read_body', { rid: bodyRid });
            if (chunk.data) controller.enqueue(fromBase64(chunk.data));
            if (chunk.done) { finished = true; controller.close(); }
          } catch (e) {
            finished = true;
            controller.error(signal && signal.aborted ? abortError() : asError(e));
          }
        },
        cancel() { cancelBody(); },
      });
      if (signal) signal.addEventListener('abort', cancelBody, { once: true });
    } else {
      cancelBody();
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

  api.http = { fetch };
}
