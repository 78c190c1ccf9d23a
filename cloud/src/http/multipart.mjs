// A small multipart/form-data reader: fields as texts, files as {filename, contentType, data}.
import { HttpError } from './reply.mjs';

export function boundaryOf(contentType) {
  if (typeof contentType !== 'string' || !/^multipart\/form-data/i.test(contentType)) return null;
  const match = /boundary=(?:"([^"]+)"|([^;]+))/i.exec(contentType);
  return match ? (match[1] ?? match[2]).trim() : null;
}

function parseHeaders(text) {
  const headers = {};
  for (const line of text.split('\r\n')) {
    const colon = line.indexOf(':');
    if (colon > 0) headers[line.slice(0, colon).trim().toLowerCase()] = line.slice(colon + 1).trim();
  }
  return headers;
}

function dispositionParam(disposition, name) {
  const match = new RegExp(`(?:^|;)\\s*${name}="([^"]*)"`, 'i').exec(disposition);
  return match ? match[1] : null;
}

export function parseMultipart(buffer, contentType) {
  const boundary = boundaryOf(contentType);
  if (!boundary)
    throw new HttpError(422, [{ loc: ['body'], msg: 'Expected multipart/form-data', type: 'value_error' }]);
  const delimiter = Buffer.from(`--${boundary}`);
  const fields = {};
  const files = {};
  let pos = buffer.indexOf(delimiter);
  if (pos < 0) throw new HttpError(422, [{ loc: ['body'], msg: 'Malformed multipart body', type: 'value_error' }]);
  while (pos >= 0) {
    pos += delimiter.length;
    if (buffer.slice(pos, pos + 2).toString() === '--') break;
    pos += 2; // CRLF after the delimiter
    const headerEnd = buffer.indexOf('\r\n\r\n', pos);
    if (headerEnd < 0)
      throw new HttpError(422, [{ loc: ['body'], msg: 'Malformed multipart body', type: 'value_error' }]);
    const headers = parseHeaders(buffer.slice(pos, headerEnd).toString('utf8'));
    const next = buffer.indexOf(delimiter, headerEnd + 4);
    if (next < 0) throw new HttpError(422, [{ loc: ['body'], msg: 'Malformed multipart body', type: 'value_error' }]);
    const data = buffer.slice(headerEnd + 4, next - 2); // without the CRLF before the delimiter
    const disposition = headers['content-disposition'] ?? '';
    const name = dispositionParam(disposition, 'name');
    const filename = dispositionParam(disposition, 'filename');
    if (name !== null) {
      if (filename !== null)
        files[name] = { filename, contentType: headers['content-type'] ?? 'application/octet-stream', data };
      else fields[name] = data.toString('utf8');
    }
    pos = next;
  }
  return { fields, files };
}
