// The environment every program the service starts begins with: the service's own, minus the
// settings that lead to the agent home and its token (NORVANTA_*) and the test runner's marker.
export function childBaseEnv(env = process.env) {
  const out = {};
  for (const [k, v] of Object.entries(env)) {
    if (k.startsWith('NORVANTA_') || k === 'NODE_TEST_CONTEXT') continue;
    out[k] = v;
  }
  return out;
}
