// The text form of stored values: JSON, with the values JSON cannot hold faithfully (Map, Set,
// Date, Buffer and other byte arrays, undefined in lists and maps, BigInt, NaN and the
// infinities) written as tagged objects {"$type": ..., "value": ...}. A plain object that has a
// "$type" key of its own is wrapped as {"$type": "Object", "value": {...}} so it reads back as
// itself. Object properties holding undefined or functions are left out, as JSON does.

const TAG = '$type';

function isPlainObject(value) {
  const proto = Object.getPrototypeOf(value);
  return proto === Object.prototype || proto === null;
}

function tagged(type, value) {
  return { [TAG]: type, value };
}

// Returns a JSON-safe form of `value`; plain parts that need no change are returned as they are.
function toSafe(value, inList) {
  switch (typeof value) {
    case 'string':
    case 'boolean':
      return value;
    case 'number':
      if (Number.isFinite(value)) return value;
      return tagged('Number', String(value));
    case 'undefined':
      return inList ? tagged('undefined', null) : undefined;
    case 'bigint':
      return tagged('BigInt', value.toString());
    case 'function':
    case 'symbol':
      return inList ? null : undefined;
    default:
      break;
  }
  if (value === null) return null;
  if (Array.isArray(value)) {
    let out = value;
    for (let i = 0; i < value.length; i += 1) {
      const item = value[i];
      const safe = toSafe(item, true);
      if (safe !== item) {
        if (out === value) out = value.slice();
        out[i] = safe;
      }
    }
    return out;
  }
  if (value instanceof Map) return tagged('Map', [...value].map(([k, v]) => [toSafe(k, true), toSafe(v, true)]));
  if (value instanceof Set) return tagged('Set', [...value].map((v) => toSafe(v, true)));
  if (value instanceof Date) return tagged('Date', Number.isNaN(value.getTime()) ? null : value.toISOString());
  if (Buffer.isBuffer(value)) return tagged('Buffer', value.toString('base64'));
  if (ArrayBuffer.isView(value)) {
    return tagged('Bytes', Buffer.from(value.buffer, value.byteOffset, value.byteLength).toString('base64'));
  }
  if (!isPlainObject(value) && typeof value.toJSON === 'function') return toSafe(value.toJSON(), inList);
  let out = value;
  for (const key of Object.keys(value)) {
    const item = value[key];
    const safe = toSafe(item, false);
    if (safe !== item) {
      if (out === value) out = { ...value };
      if (safe === undefined) delete out[key];
      else out[key] = safe;
    }
  }
  if (Object.hasOwn(value, TAG)) return tagged('Object', out);
  return out;
}

export function encodeValue(value) {
  const safe = toSafe(value, true);
  return JSON.stringify(safe);
}

function fromSafe(value) {
  if (value === null || typeof value !== 'object') return value;
  if (Array.isArray(value)) {
    for (let i = 0; i < value.length; i += 1) value[i] = fromSafe(value[i]);
    return value;
  }
  if (typeof value[TAG] === 'string' && Object.keys(value).length === 2 && 'value' in value) {
    const inner = value.value;
    switch (value[TAG]) {
      case 'Map':
        return new Map(inner.map(([k, v]) => [fromSafe(k), fromSafe(v)]));
      case 'Set':
        return new Set(inner.map(fromSafe));
      case 'Date':
        return new Date(inner === null ? NaN : inner);
      case 'Buffer':
        return Buffer.from(inner, 'base64');
      case 'Bytes':
        return new Uint8Array(Buffer.from(inner, 'base64'));
      case 'undefined':
        return undefined;
      case 'BigInt':
        return BigInt(inner);
      case 'Number':
        return Number(inner);
      case 'Object':
        return fromSafeObject(inner);
      default:
        break;
    }
  }
  return fromSafeObject(value);
}

function fromSafeObject(value) {
  for (const key of Object.keys(value)) value[key] = fromSafe(value[key]);
  return value;
}

export function decodeValue(text) {
  return fromSafe(JSON.parse(text));
}
