// Which configured values are private is decided by their name's words and their form (see
// lib/secrets.mjs): a private value never shows in a text a person reads, in any letter case or
// broken over lines; an ordinary value always shows as it was sent.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { maskText, serverSecrets } from '../lib/mask.mjs';
import { isCredentialName } from '../lib/secrets.mjs';
import { startHttpMcp } from './mcp-http-fixture.mjs';
import { startService, tempHome, FIXTURES, timeScale } from './helpers.mjs';

const basic = (user, password) => `Basic ${Buffer.from(`${user}:${password}`).toString('base64')}`;

// [family, configuration, the private value]
const PRIVATE = [
  ['env MYSQL_PWD', { env: { MYSQL_PWD: 'Tr0ub4dor&3x' } }, 'Tr0ub4dor&3x'],
  ['env SMTP_PASS', { env: { SMTP_PASS: 'mailbox-pass-2024' } }, 'mailbox-pass-2024'],
  ['env PGPASSWORD', { env: { PGPASSWORD: 'pg-env-pass-77' } }, 'pg-env-pass-77'],
  [
    'the password in DATABASE_URL',
    { env: { DATABASE_URL: 'postgres://app:pg-s3cr3t-pw@db.internal:5432/app' } },
    'pg-s3cr3t-pw',
  ],
  ['a ?pass= value', { url: 'https://mcp.example.test/mcp?user=jane&pass=opensesame42' }, 'opensesame42'],
  [
    'one cookie of a Cookie header',
    { headers: { Cookie: 'theme=dark; sid=c00kie-v4lue-991; lang=en' } },
    'c00kie-v4lue-991',
  ],
  ['a Basic password', { headers: { 'X-Upstream-Login': basic('deploy-bot', 'b4sic-pa55word') } }, 'b4sic-pa55word'],
  ['a Basic user', { headers: { Authorization: basic('deploy-bot', 'b4sic-pa55word') } }, 'deploy-bot'],
  [
    'a key in the URL path',
    { url: 'https://mcp.example.test/api/sk-proj-7Hq2Lm9Xv4Rt8Kp3/mcp' },
    'sk-proj-7Hq2Lm9Xv4Rt8Kp3',
  ],
  ['a short sk- key in the URL path', { url: 'https://mcp.example.test/api/sk-93b1e7aa40/mcp' }, 'sk-93b1e7aa40'],
  ['a random token in the URL path', { url: 'https://h.test/hooks/9fK2mQ7xL4pR8sT1vW3z/mcp' }, '9fK2mQ7xL4pR8sT1vW3z'],
  ['a configured X-Api-Key', { headers: { 'X-Api-Key': 'xk-2231-aa88-qq' } }, 'xk-2231-aa88-qq'],
  ['a query key', { url: 'https://mcp.example.test/mcp?api_key=qk-7781-zz09' }, 'qk-7781-zz09'],
  ['a session id header', { headers: { 'Mcp-Session-Id': 'sess-0a1b2c3d' } }, 'sess-0a1b2c3d'],
  [
    'a key by form, whatever its name',
    { env: { UPSTREAM: 'ghp_16C7e42F292c6912E7710c838347Ae178B4a' } },
    'ghp_16C7e42F292c6912E7710c838347Ae178B4a',
  ],
  ['a key after a flag', { args: ['serve', '--api-key', 'arg-key-55aa77'] }, 'arg-key-55aa77'],
  ['a password in a flag', { args: ['--db-password=flag-pw-9911'] }, 'flag-pw-9911'],
];

// [family, configuration, the ordinary value]
const ORDINARY = [
  ['a path', { env: { TAX_FOLDER: '/home/jane/Documents/Taxes2024' } }, '/home/jane/Documents/Taxes2024'],
  ['a model version', { env: { MODEL: 'Mistral-7B-Instruct-v0.2' } }, 'Mistral-7B-Instruct-v0.2'],
  ['a User-Agent', { headers: { 'User-Agent': 'NorvantaDesktop/2.4.1' } }, 'NorvantaDesktop/2.4.1'],
  ['GIT_AUTHOR_NAME', { env: { GIT_AUTHOR_NAME: 'Jane Developer' } }, 'Jane Developer'],
  ['KEYBOARD_LAYOUT', { env: { KEYBOARD_LAYOUT: 'de-nodeadkeys' } }, 'de-nodeadkeys'],
  ['SESSION_TITLE', { env: { SESSION_TITLE: 'Quarterly planning' } }, 'Quarterly planning'],
  ['the working folder', { env: { PWD: '/home/jane/projects/site' } }, '/home/jane/projects/site'],
  ['a URL user beside its password', { env: { DATABASE_URL: 'postgres://postgres:pg-s3cr3t-pw@db/app' } }, 'postgres'],
  ['words of a URL path', { url: 'https://mcp.example.test/v1/projects/Taxes2024/mcp' }, 'Taxes2024'],
  ['an ordinary query value', { url: 'https://mcp.example.test/mcp?region=eu-west-1' }, 'eu-west-1'],
  ['a date', { env: { RELEASED_AT: '2026-01-01T00:00:00Z' } }, '2026-01-01T00:00:00Z'],
  ['an ordinary argument', { args: ['--model', 'Mistral-7B-Instruct-v0.2'] }, 'Mistral-7B-Instruct-v0.2'],
];

// The ways a text may quote a value: as it is, in other letter cases, broken over a line end.
function quotes(value) {
  const half = Math.floor(value.length / 2);
  return [
    value,
    value.toUpperCase(),
    value.toLowerCase(),
    `${value.slice(0, half)}\n${value.slice(half)}`,
    `${value.slice(0, half)}\r\n    ${value.slice(half)}`,
  ];
}

// Whether any 8 characters in a row of `value` show in `text`, in any letter case.
function shows(text, value) {
  const t = text.toLowerCase();
  const v = value.toLowerCase();
  for (let i = 0; i + 8 <= v.length; i += 1) if (t.includes(v.slice(i, i + 8))) return true;
  return false;
}

test('private values are hidden in any case and across a line end; ordinary ones pass as sent', () => {
  for (const [family, config, value] of PRIVATE) {
    const secrets = serverSecrets(config);
    for (const quoted of quotes(value)) {
      const shown = maskText(`refused: ${quoted} (try again)`, secrets);
      assert.ok(!shows(shown, value), `${family}: ${JSON.stringify(shown)}`);
      assert.equal(shown, 'refused: *** (try again)', family);
    }
  }
  for (const [family, config, value] of ORDINARY) {
    const secrets = serverSecrets(config);
    assert.ok(!secrets.some((s) => s.toLowerCase().includes(value.toLowerCase())), `${family}: ${secrets}`);
    for (const quoted of quotes(value)) {
      const text = `uses ${quoted} as set`;
      assert.equal(maskText(text, secrets), text, family);
    }
  }
});

test('a name is private by its words, not by a piece of a word', () => {
  const names = [
    // [name, private]
    ['MYSQL_PWD', true],
    ['SMTP_PASS', true],
    ['DB_PASSWORD', true],
    ['PGPASSWORD', true],
    ['client_secret', true],
    ['X-Api-Key', true],
    ['apiKey', true],
    ['APIKEY', true],
    ['accessToken', true],
    ['Authorization', true],
    ['Proxy-Authorization', true],
    ['Cookie', true],
    ['X-Auth-Token', true],
    ['X-Session', true],
    ['SESSION_ID', true],
    ['JSESSIONID', true],
    ['AWS_SECRET_ACCESS_KEY', true],
    ['GOOGLE_APPLICATION_CREDENTIALS', true],
    ['WEBHOOK_SIGNATURE', true],
    ['pwd', true],
    ['GIT_AUTHOR_NAME', false],
    ['AUTHOR', false],
    ['KEYBOARD_LAYOUT', false],
    ['KEYSTORE_PATH', false],
    ['SESSION_TITLE', false],
    ['SESSION_NAME', false],
    ['TITLE', false],
    ['User-Agent', false],
    ['PWD', false],
    ['OLDPWD', false],
    ['PASSENGER_COUNT', false],
    ['BYPASS_PROXY', false],
    ['MONKEY_MODE', false],
    ['TOKENIZER', false],
  ];
  for (const [name, expected] of names) assert.equal(isCredentialName(name), expected, name);
});

test('a URL in a text shows no key in its path', () => {
  const cases = [
    ['GET https://h.test/api/sk-proj-7Hq2Lm9Xv4Rt8Kp3/mcp failed', 'GET https://h.test/api/***/mcp failed'],
    ['at https://h.test/api/sk-93b1e7aa40/mcp?x=1', 'at https://h.test/api/***/mcp?x=***'],
    [
      'see https://h.test/v1/projects/Taxes2024/Mistral-7B-Instruct-v0.2',
      'see https://h.test/v1/projects/Taxes2024/Mistral-7B-Instruct-v0.2',
    ],
  ];
  for (const [text, shown] of cases) assert.equal(maskText(text), shown);
});

test('masking a text 1,000 times longer stays fast', () => {
  const secrets = PRIVATE.flatMap(([, config]) => serverSecrets(config));
  const piece = PRIVATE.map(([, , value], i) => quotes(value)[i % 5]).join(' | ');
  const text = `${piece} % + \\u00 `.repeat(1000);
  const start = performance.now();
  const shown = maskText(text, secrets);
  const took = performance.now() - start;
  for (const [family, , value] of PRIVATE) assert.ok(!shows(shown, value), family);
  // A sanity bound far from both a pass in proportion to the text (well under a second) and one
  // that grows with its square (minutes).
  assert.ok(took < 10000 * timeScale(), `${Math.round(took)} ms`);
});

// Every family at once, through the service: a stdio server given the `env` and arguments, an HTTP
// server given the headers and URL; both say every value (in other cases, broken over lines) in
// their title, a tool's description, a result text and an error.
test('no private value shows in the catalog, a result, an error, the history, the cache or the log', async (t) => {
  const stdioFamilies = (c) => c.env !== undefined || c.args !== undefined;
  const merge = (rows) => {
    const out = { env: {}, headers: {}, args: [] };
    for (const [, c] of rows) {
      Object.assign(out.env, c.env);
      Object.assign(out.headers, c.headers);
      out.args.push(...(c.args ?? []));
    }
    return out;
  };
  const privateRows = PRIVATE.filter(([, c]) => !c.url);
  const said = (rows) => {
    const text = rows.flatMap(([, , value]) => quotes(value)).join(' ; ');
    return {
      title: `title ${text}`,
      description: `description ${text}`,
      error: `error ${text}`,
      result: `result ${text}`,
    };
  };
  const stdioRows = [
    ...privateRows.filter(([, c]) => stdioFamilies(c)),
    ...ORDINARY.filter(([, c]) => stdioFamilies(c)),
  ];
  const httpRows = [
    ...privateRows.filter(([, c]) => c.headers),
    ...ORDINARY.filter(([, c]) => c.headers),
    ...PRIVATE.filter(([, c]) => c.url),
  ];
  const httpSaid = said(httpRows);
  const http = await startHttpMcp('says', { said: httpSaid });
  t.after(() => http.close());
  // One URL holds the URL rows: their paths one after the other, their queries.
  const urls = PRIVATE.filter(([, c]) => c.url).map(([, c]) => new URL(c.url));
  const pathname = urls.map((u) => u.pathname.replace(/\/mcp$/, '')).join('');
  const url = `${http.origin}${pathname}/mcp?${urls
    .map((u) => u.search.slice(1))
    .filter(Boolean)
    .join('&')}`;
  const stdio = merge(stdioRows);
  const home = tempHome();
  const saidFile = path.join(home, 'said.json');
  fs.writeFileSync(saidFile, JSON.stringify(said(stdioRows)));
  const servers = {
    local: {
      command: process.execPath,
      args: [path.join(FIXTURES, 'mcp-says-server.mjs'), saidFile, ...stdio.args],
      env: stdio.env,
    },
    remote: { url, headers: merge(httpRows).headers },
  };
  fs.writeFileSync(path.join(home, 'mcp.json'), JSON.stringify({ mcpServers: servers }));
  const svc = await startService({ home });
  t.after(() => svc.stop());

  const texts = [];
  const ordinary = { local: [], remote: [] };
  const catalog = await svc.rpc('get_mcp_catalog', { refresh: true });
  texts.push(JSON.stringify(catalog));
  for (const server of ['local', 'remote']) {
    const entry = catalog.servers.find((s) => s.name === server);
    assert.equal(entry.discovery_state, 'ready', JSON.stringify(entry.error));
    const result = await svc.rpc('run_mcp_tool', { serverName: server, toolName: 'say', arguments: {} });
    const failed = await svc.call('run_mcp_tool', { serverName: server, toolName: 'fail', arguments: {} });
    assert.equal(failed.ok, false);
    ordinary[server].push(entry.server_info.title, entry.tools[0].description, result.content[0].text, failed.error);
    texts.push(...ordinary[server]);
  }
  texts.push(JSON.stringify(await svc.rpc('list_run_history', { limit: 50 })));
  texts.push(JSON.stringify(await svc.rpc('get_mcp_catalog', {})));
  await svc.stop();
  texts.push(svc.stderr());
  for (const file of ['run-history.json', 'cache/mcp-catalog.json'])
    texts.push(fs.readFileSync(path.join(home, file), 'utf8'));
  const all = texts.join('\n');
  for (const [family, , value] of PRIVATE) assert.ok(!shows(all, value), `${family} shows in: ${all}`);
  // The ordinary values are said as they were sent, in every one of these texts.
  for (const [server, rows] of [
    ['local', stdioRows],
    ['remote', httpRows],
  ])
    for (const [family, , value] of rows.filter((row) => ORDINARY.includes(row)))
      for (const text of ordinary[server])
        for (const quoted of quotes(value)) assert.ok(text.includes(quoted), `${family} in ${text}`);
});

// A catalog cached under the earlier rule may hold a private value in clear, or an ordinary one
// hidden: it is read again, never served, and the file no longer holds it.
test('a catalog cached before this rule is read again', async (t) => {
  const said = { title: 'plain', description: 'uses Mistral-7B-Instruct-v0.2', error: 'e', result: 'r' };
  const home = tempHome();
  const saidFile = path.join(home, 'said.json');
  fs.writeFileSync(saidFile, JSON.stringify(said));
  const config = {
    command: process.execPath,
    args: [path.join(FIXTURES, 'mcp-says-server.mjs'), saidFile],
    env: { MYSQL_PWD: 'Tr0ub4dor&3x', MODEL: 'Mistral-7B-Instruct-v0.2' },
  };
  fs.writeFileSync(path.join(home, 'mcp.json'), JSON.stringify({ mcpServers: { local: config } }));
  const earlierHash = crypto
    .createHash('sha256')
    .update('names-as-sent-prose-without-secrets\n')
    .update(JSON.stringify(config))
    .digest('hex');
  const earlier = { name: 'local', tools: [{ name: 'say', description: 'password Tr0ub4dor&3x, model ***' }] };
  fs.mkdirSync(path.join(home, 'cache'));
  fs.writeFileSync(
    path.join(home, 'cache', 'mcp-catalog.json'),
    JSON.stringify({ local: { hash: earlierHash, entry: earlier } }),
  );
  const svc = await startService({ home });
  t.after(() => svc.stop());
  const [local] = (await svc.rpc('get_mcp_catalog', {})).servers;
  assert.equal(local.cached, false);
  assert.equal(local.tools[0].description, 'uses Mistral-7B-Instruct-v0.2');
  assert.ok(!fs.readFileSync(path.join(home, 'cache', 'mcp-catalog.json'), 'utf8').includes('Tr0ub4dor'));
});
