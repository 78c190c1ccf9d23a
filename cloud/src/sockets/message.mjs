// Parses one text frame as a JSON object, or returns null.
export function parseMessage(data, isBinary) {
  if (isBinary) return null;
  try {
    const value = JSON.parse(data.toString('utf8'));
    return value && typeof value === 'object' && !Array.isArray(value) ? value : null;
  } catch {
    return null;
  }
}
