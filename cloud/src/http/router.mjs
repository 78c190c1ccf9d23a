// A small route table: patterns like "/tasks/:id/steps/:step_id". A literal segment beats
// a parameter, so "/tasks/today" is never read as "/tasks/:id".

export function compileRoute(method, pattern, handler, options = {}) {
  const segments = pattern.split('/').filter(Boolean);
  const literalCount = segments.filter((s) => !s.startsWith(':')).length;
  return { method, pattern, segments, literalCount, handler, auth: options.auth !== false, ...options };
}

function decodeSegment(segment) {
  try {
    return decodeURIComponent(segment);
  } catch {
    return null;
  }
}

// Returns {route, params} for the best match, {methodMismatch: true} when only the method
// differs, or null.
export function matchRoute(routes, method, path) {
  const parts = path.split('/').filter(Boolean);
  let best = null;
  let pathMatched = false;
  for (const route of routes) {
    if (route.segments.length !== parts.length) continue;
    const params = {};
    let ok = true;
    for (let i = 0; i < parts.length; i += 1) {
      const seg = route.segments[i];
      if (seg.startsWith(':')) {
        const value = decodeSegment(parts[i]);
        if (value === null || value === '' || value === '.' || value === '..') {
          ok = false;
          break;
        }
        params[seg.slice(1)] = value;
      } else if (seg !== parts[i]) {
        ok = false;
        break;
      }
    }
    if (!ok) continue;
    pathMatched = true;
    if (route.method !== method) continue;
    if (!best || route.literalCount > best.route.literalCount) best = { route, params };
  }
  if (best) return best;
  if (pathMatched) return { methodMismatch: true };
  return null;
}
