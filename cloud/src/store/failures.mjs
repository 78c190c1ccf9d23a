// Failures injected by tests through the control API: the next matching API request (or the
// next `count` of them) answers with the given status and body instead of being served, after
// `delay_ms` when given (a request that is slow to fail). A rule that `passes` only holds the
// request for its delay and then serves it (a slow answer).

export function addFailRule(store, rule) {
  const clean = {
    method: typeof rule.method === 'string' ? rule.method.toUpperCase() : null,
    path: typeof rule.path === 'string' && rule.path !== '' ? rule.path : null,
    status: Number.isInteger(rule.status) && rule.status >= 100 && rule.status <= 599 ? rule.status : 500,
    body: rule.body === undefined ? { detail: 'injected_failure' } : rule.body,
    raw: typeof rule.raw === 'string' ? rule.raw : undefined,
    remaining: Number.isInteger(rule.count) && rule.count > 0 ? rule.count : 1,
    delayMs: Number.isInteger(rule.delay_ms) && rule.delay_ms > 0 ? Math.min(rule.delay_ms, 60000) : 0,
    passes: rule.passes === true,
  };
  store.failRules.push(clean);
  return clean;
}

// A rule's path is the API path without "/api/v1" and without the query; a trailing "*"
// makes it a prefix, and a "*" before a "/" stands for one segment ("/tasks/*/complete").
export function pathPatternMatches(pattern, apiPath) {
  const parts = pattern.split('*').map((part) => part.replace(/[.+?^${}()|[\]\\]/g, '\\$&'));
  const last = parts.length - 1;
  const source = parts.map((part, i) => (i === 0 ? part : (i === last && part === '' ? '.*' : '[^/]*') + part));
  return new RegExp(`^${source.join('')}$`).test(apiPath);
}

export function ruleMatches(rule, method, apiPath) {
  if (rule.method && rule.method !== method) return false;
  if (!rule.path) return true;
  return pathPatternMatches(rule.path, apiPath);
}

export function takeFailRule(store, method, apiPath) {
  const index = store.failRules.findIndex((rule) => ruleMatches(rule, method, apiPath));
  if (index < 0) return null;
  const rule = store.failRules[index];
  rule.remaining -= 1;
  if (rule.remaining <= 0) store.failRules.splice(index, 1);
  const delayMs = rule.delayMs;
  if (rule.passes) return { passes: true, delayMs };
  if (rule.raw !== undefined) {
    return {
      status: rule.status,
      raw: rule.raw,
      body: null,
      headers: { 'Content-Type': 'text/plain; charset=utf-8' },
      delayMs,
    };
  }
  if (rule.status === 204) return { status: 204, delayMs };
  return { status: rule.status, body: rule.body, delayMs };
}
