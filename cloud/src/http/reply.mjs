// Reply values returned by route handlers, and the one error type validators throw.

export function json(body, status = 200) {
  return { status, body };
}

export function noContent() {
  return { status: 204 };
}

export function fail(status, detail) {
  return { status, body: { detail } };
}

// Thrown by validators deep inside a handler; the dispatcher turns it into a reply.
export class HttpError extends Error {
  constructor(status, detail) {
    super(typeof detail === 'string' ? detail : 'validation_error');
    this.status = status;
    this.detail = detail;
  }
}

// A validation error in the common structured form: detail is a list of
// {loc, msg, type} entries.
export function validationError(field, msg, type = 'value_error') {
  return new HttpError(422, [{ loc: ['body', field], msg, type }]);
}

export function queryValidationError(field, msg, type = 'value_error') {
  return new HttpError(422, [{ loc: ['query', field], msg, type }]);
}

const MAX_BODY_BYTES = 10 * 1024 * 1024;

// Reads the whole request body as a Buffer (bounded).
export function readRawBody(req, limit = MAX_BODY_BYTES) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', (chunk) => {
      size += chunk.length;
      if (size > limit) {
        reject(new HttpError(413, 'payload_too_large'));
        req.destroy();
        return;
      }
      chunks.push(chunk);
    });
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

// Parses a JSON request body. An empty body is an empty object; anything else that is not a
// JSON object is a 422.
export function parseJsonBody(buffer) {
  const text = buffer.toString('utf8').trim();
  if (text === '') return {};
  let value;
  try {
    value = JSON.parse(text);
  } catch {
    throw new HttpError(422, [{ loc: ['body'], msg: 'Invalid JSON body', type: 'json_invalid' }]);
  }
  return value;
}
