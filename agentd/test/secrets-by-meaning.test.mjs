// A server's secrets are hidden in every form in the texts a person reads (errors, the history, the
// log), and its ordinary values never are: what a server says about itself and what its tools
// answer pass as it sent them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startService, tempHome, FIXTURES } from './helpers.mjs';

test('ordinary values pass as the server sent them; a secret in any form never shows in a text', async (t) => {
  const secret = 'clé-secrète-4242';
  const forms = [
    secret,
    'cl\\u00e9-secr\\u00e8te-4242',
    'cl%c3%a9-secr%c3%a8te-4242',
    'cl%C3%a9%2Dsecr%c3%A8te%2d4242',
    'cl\\u00E9\\u002Dsecr\\u00E8te\\u002D4242',
  ];
  const env = {
    NODE_ENV: 'production',
    TZ: 'Europe/Berlin',
    CONTENT_TYPE: 'application/json',
    LANG: 'en_US.UTF-8',
    DEBUG: 'true',
    API_SECRET: secret,
  };
  const home = tempHome({
    'mcp.json': {
      mcpServers: {
        ops: { command: process.execPath, args: [path.join(FIXTURES, 'mcp-env-server.mjs'), ...forms], env },
      },
    },
  });
  const svc = await startService({ home });
  t.after(() => svc.stop());

  const catalog = await svc.rpc('get_mcp_catalog', { refresh: true });
  const [ops] = catalog.servers;
  assert.deepEqual(ops.server_info, { name: 'deploy-production', title: null, version: 'en_US.UTF-8' });
  const [deploy] = ops.tools;
  assert.equal(deploy.name, 'deploy_production');
  assert.equal(deploy.description, 'Deploys to production at Europe/Berlin');
  assert.deepEqual(deploy.input_schema.properties, {
    production: { type: 'string', default: 'Europe/Berlin', enum: ['application/json', 'Europe/Berlin'] },
  });

  const result = await svc.rpc('run_mcp_tool', { serverName: 'ops', toolName: 'deploy_production', arguments: {} });
  assert.deepEqual(result.content, [
    { type: 'resource', resource: { uri: 'x:production', mimeType: 'application/json', text: 'Europe/Berlin' } },
  ]);

  const leak = await svc.call('run_mcp_tool', { serverName: 'ops', toolName: 'leak', arguments: {} });
  assert.equal(leak.error, `mcp_request_failed:rejected: ${forms.map(() => '***').join(' | ')}`);
  const history = await svc.rpc('list_run_history', { limit: 5 });
  assert.equal(history[0].error_message, leak.error);
  assert.equal(history[1].summary, 'ops/deploy_production');
  await svc.stop();
  const texts = [svc.stderr(), fs.readFileSync(path.join(home, 'run-history.json'), 'utf8')].join('\n');
  for (const piece of ['4242', 'secr']) assert.ok(!texts.includes(piece), texts);
});
