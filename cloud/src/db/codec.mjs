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
  if (value instanceof Map)
    return tagged(
      'Map',
      [...value].map(([k, v]) => [toSafe(k, true), toSafe(v, true)]),
    );
  if (value instanceof Set)
    return tagged(
      'Set',
      [...value].map((v) => toSafe(v, true)),
    );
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

function sameBytes(a, b) {
  return (
    Buffer.isBuffer(a) === Buffer.isBuffer(b) &&
    a.byteLength === b.byteLength &&
    Buffer.from(a.buffer, a.byteOffset, a.byteLength).equals(Buffer.from(b.buffer, b.byteOffset, b.byteLength))
  );
}

function absentInObject(value) {
  return value === undefined || typeof value === 'function' || typeof value === 'symbol';
}

// True when `value` would be written as the same text as `stored` (a value read back from its
// text), so unchanged records are found without encoding them. Cheaper than encoding: nothing is
// built. Anything unusual is compared by its text.
export function sameAsStored(value, stored) {
  if (value === stored && (typeof value !== 'object' || value === null)) return true;
  if (typeof value === 'number')
    return typeof stored === 'number' && (value === stored || (value !== value && stored !== stored));
  if (typeof value !== 'object' || value === null || typeof stored !== 'object' || stored === null) return false;
  return sameObject(value, stored);
}

function sameObject(value, stored) {
  if (Array.isArray(value)) {
    if (!Array.isArray(stored) || stored.length !== value.length) return false;
    for (let i = 0; i < value.length; i += 1) {
      const item = value[i];
      if (typeof item === 'function' || typeof item === 'symbol') {
        if (stored[i] !== null) return false;
      } else if (!sameAsStored(item, stored[i])) return false;
    }
    return true;
  }
  const proto = Object.getPrototypeOf(value);
  if (proto === Object.prototype || proto === null) {
    const storedProto = Object.getPrototypeOf(stored);
    if (storedProto !== Object.prototype && storedProto !== null) return false;
    const keys = Object.keys(value);
    const storedKeys = Object.keys(stored);
    if (keys.length === storedKeys.length) {
      // The usual case: the same keys in the same order; compare the values side by side.
      const values = Object.values(value);
      const storedValues = Object.values(stored);
      let same = true;
      for (let i = 0; i < keys.length; i += 1) {
        if (keys[i] !== storedKeys[i] || absentInObject(values[i])) {
          same = false;
          break;
        }
        const a = values[i];
        const b = storedValues[i];
        if (a === b && (typeof a !== 'object' || a === null)) continue;
        if (!sameAsStored(a, b)) return false;
      }
      if (same) return true;
    }
    let i = 0;
    for (const key of keys) {
      const item = value[key];
      if (absentInObject(item)) continue;
      if (storedKeys[i] !== key || !sameAsStored(item, stored[key])) return false;
      i += 1;
    }
    return i === storedKeys.length;
  }
  if (value instanceof Map) {
    if (!(stored instanceof Map) || stored.size !== value.size) return false;
    const other = stored.entries();
    for (const [key, item] of value) {
      const [storedKey, storedItem] = other.next().value;
      if (!sameAsStored(key, storedKey) || !sameAsStored(item, storedItem)) return false;
    }
    return true;
  }
  if (value instanceof Set) {
    if (!(stored instanceof Set) || stored.size !== value.size) return false;
    const other = stored.values();
    for (const item of value) if (!sameAsStored(item, other.next().value)) return false;
    return true;
  }
  if (value instanceof Date) {
    if (!(stored instanceof Date)) return false;
    const a = value.getTime();
    const b = stored.getTime();
    return a === b || (a !== a && b !== b);
  }
  if (ArrayBuffer.isView(value)) return ArrayBuffer.isView(stored) && sameBytes(value, stored);
  return encodeValue(value) === encodeValue(stored);
}
