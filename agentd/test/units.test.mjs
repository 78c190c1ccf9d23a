// Pure rules, checked directly with tables of cases.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { maskUrl } from '../lib/mcp-config.mjs';
import { maskText, serverSecrets } from '../lib/mask.mjs';
import { jsonDepth, RateBound } from '../lib/mcp-limits.mjs';
import { completeLength, cleanText, windowLength } from '../lib/utf8.mjs';
import { normaliseProfile, normalisePacks, recommendedSkills } from '../lib/status.mjs';
import { allowedHost, tokensEqual } from '../lib/server.mjs';
import { configuredPort } from '../lib/agent.mjs';
import { normaliseSignal, shellProgram } from '../lib/processes.mjs';
import { validSlug, tail } from '../lib/methods-skills.mjs';
import { validSkillName, scanSkills } from '../lib/skills.mjs';
import { agentStateDir, homePaths } from '../lib/home.mjs';

test('URLs are shown without credentials, query values or fragments', () => {
  const cases = [
    ['https://mcp.example.test/sse', 'https://mcp.example.test/sse'],
    ['https://u:p@h.test:8443/x?key=abc&b=2', 'https://***@h.test:8443/x?key=***&b=***'],
    ['http://h.test/x#token', 'http://h.test/x#***'],
    ['not a url?secret=1', 'not a url?secret=***'],
    // The same text as the desktop program's own listing: empty values stay, nothing is normalised.
    ['https://h/mcp?flag&empty=', 'https://h/mcp?flag&empty='],
    ['HTTPS://H.test/x#access_token=t?x=1', 'HTTPS://H.test/x#***'],
    ['https://h/x#', 'https://h/x#'],
  ];
  for (const [input, shown] of cases) assert.equal(maskUrl(input), shown, input);
});

test('no URL user-info, query value or configured secret is left in a text', () => {
  const config = {
    url: 'http://audit:PASS%21w0rd@h.test/mcp?token=q-secret-1&page=2',
    headers: { 'X-Api-Key': 'key-line-one\nkey-line-two', Short: 'on', Authorization: 'Bearer tok-5512ab9e' },
    env: { API_KEY: 'sk-env-77c1d0e2', LEVEL: 'info', PORT: '8080', VERBOSE: 'true' },
  };
  const secrets = serverSecrets(config);
  const cases = [
    [
      'Request cannot be constructed from a URL that includes credentials: http://audit:PASS!w0rd@h.test/mcp',
      'Request cannot be constructed from a URL that includes credentials: http://***@h.test/mcp',
    ],
    [
      'Headers.append: "key-line-one\nkey-line-two" is an invalid header value.',
      'Headers.append: "***" is an invalid header value.',
    ],
    ['Headers.append: "key-line-one\\nkey-line-two" is invalid', 'Headers.append: "***" is invalid'],
    ['the server said: bad key key-line-two', 'the server said: bad key ***'],
    [
      'GET https://other.test/x?sig=abc&v=1 failed (token q-secret-1)',
      'GET https://other.test/x?sig=***&v=*** failed (token ***)',
    ],
    ['user PASS!w0rd and PASS%21w0rd', 'user *** and ***'],
    // The credential of a header without its scheme, an env value of a stdio server.
    ['token tok-5512ab9e is not valid', 'token *** is not valid'],
    ['invalid API key sk-env-77c1d0e2', 'invalid API key ***'],
    ['{"message":"bad key \\"Bearer tok-5512ab9e\\""}', '{"message":"bad key \\"***\\""}'],
    // Values shorter than 8 characters are not hunted for; plain texts stay as they are.
    ['the switch is on', 'the switch is on'],
    ['level info on port 8080, verbose true, information', 'level info on port 8080, verbose true, information'],
    ['mcp_timeout:initialize took longer than 20000 ms', 'mcp_timeout:initialize took longer than 20000 ms'],
  ];
  for (const [text, shown] of cases) assert.equal(maskText(text, secrets), shown, text);
});

test('JSON nesting is counted without parsing, strings and escapes aside', () => {
  const cases = [
    ['1', 0],
    ['{"a":[1,{"b":[]}]}', 4],
    ['"[[[[\\"', 0],
    ['{"a":"\\"[[["}', 1],
    ['{"a":"x\\\\"}', 1],
    [`${'['.repeat(500)}${']'.repeat(500)}`, 500],
  ];
  for (const [text, depth] of cases) assert.equal(jsonDepth(text), depth, text);
  assert.equal(jsonDepth('[[[[[[', 3), 4);
});

test('the request bound allows a burst, then a steady rate', () => {
  let now = 0;
  const bound = new RateBound(3, 2, () => now);
  assert.deepEqual([bound.take(), bound.take(), bound.take(), bound.take()], [true, true, true, false]);
  now = 500;
  assert.deepEqual([bound.take(), bound.take()], [true, false]);
  now = 60000;
  assert.deepEqual([bound.take(), bound.take(), bound.take(), bound.take()], [true, true, true, false]);
});

test('UTF-8 windows never split a character', () => {
  const e = Buffer.from('é'); // c3 a9
  const euro = Buffer.from('€'); // e2 82 ac
  assert.equal(completeLength(Buffer.from('abc')), 3);
  assert.equal(completeLength(Buffer.concat([Buffer.from('a'), e.subarray(0, 1)])), 1);
  assert.equal(completeLength(Buffer.concat([Buffer.from('a'), euro.subarray(0, 2)])), 1);
  assert.equal(completeLength(Buffer.concat([Buffer.from('a'), euro])), 4);
  assert.equal(cleanText(Buffer.concat([e.subarray(1), Buffer.from('x'), euro.subarray(0, 1)])), 'x');
});

test('a window smaller than one character gives that character whole; others end on a boundary', () => {
  const cases = [
    // text, limit, bytes given
    ['€x', 1, 3],
    ['€x', 2, 3],
    ['€x', 3, 3],
    ['€x', 4, 4],
    ['héllo', 2, 1],
    ['héllo', 1, 1],
    ['éa', 1, 2],
    ['😀', 2, 4],
    ['abc', 0, 0],
    ['', 5, 0],
  ];
  for (const [text, limit, given] of cases) {
    assert.equal(windowLength(Buffer.from(text), limit), given, `${text} / ${limit}`);
  }
  // A stray continuation byte is passed over one byte at a time.
  assert.equal(windowLength(Buffer.from([0x82, 0xac, 0x61]), 1), 1);
  // A character cut off by the end of what exists gives what exists.
  assert.equal(windowLength(Buffer.from('€').subarray(0, 2), 1), 2);
});

test('capability profile, packs and recommended skills', () => {
  assert.equal(normaliseProfile(' student '), 'student');
  assert.equal(normaliseProfile('Student'), 'white_collar');
  assert.equal(normaliseProfile(7), 'white_collar');
  assert.deepEqual(normalisePacks(undefined, 'custom'), ['office_bridge', 'research_assistant']);
  assert.deepEqual(
    normalisePacks([' advanced_automation ', 'advanced_automation', '', 7, 'office_bridge'], 'white_collar'),
    ['advanced_automation', 'office_bridge'],
  );
  assert.deepEqual(recommendedSkills(['learning_capture', 'research_assistant']), [
    'Obsidian',
    'Summarize',
    'Openai Whisper',
    'Multi Search Engine',
  ]);
  assert.deepEqual(recommendedSkills(['unknown_pack']), []);
});

test('host, token, port and agent home rules', () => {
  assert.ok(allowedHost('127.0.0.1', 5000));
  assert.ok(allowedHost('127.0.0.1:5000', 5000));
  for (const h of [
    undefined,
    '',
    'localhost',
    'localhost:5000',
    '127.0.0.1:5001',
    '127.0.0.1.evil.test',
    '[::1]:5000',
  ]) {
    assert.ok(!allowedHost(h, 5000), String(h));
  }
  assert.ok(tokensEqual('abc', 'abc'));
  for (const t of [undefined, '', 'ab', 'abcd', 'ABC']) assert.ok(!tokensEqual(t, 'abc'), String(t));
  assert.ok(!tokensEqual('', ''), 'an empty token never matches');
  for (const [doc, port] of [
    [{}, 43110],
    [{ daemon: { port: 0 } }, 0],
    [{ daemon: { port: 43200 } }, 43200],
    [{ daemon: { port: -1 } }, 43110],
    [{ daemon: { port: 70000 } }, 43110],
    [{ daemon: { port: '1' } }, 43110],
    [{ daemon: 5 }, 43110],
  ]) {
    assert.equal(configuredPort(doc), port, JSON.stringify(doc));
  }
  assert.equal(agentStateDir({ NORVANTA_HOME: '  /x/y  ', HOME: '/h' }), '/x/y');
  assert.equal(agentStateDir({ NORVANTA_HOME: '   ', HOME: '/h' }), '/h/.norvanta');
  assert.equal(agentStateDir({ USERPROFILE: '/u' }), '/u/.norvanta');
  assert.equal(agentStateDir({}), '.norvanta');
});

test('signals, shells, skill names and slugs', () => {
  for (const [given, name] of [
    [null, 'SIGTERM'],
    ['term', 'SIGTERM'],
    ['SIGKILL', 'SIGKILL'],
    [' int ', 'SIGINT'],
    ['usr1', 'SIGUSR1'],
  ]) {
    assert.equal(normaliseSignal(given), name);
  }
  for (const bad of ['SIGSEGV', 'SIGSTOP', '9', 9, '']) assert.throws(() => normaliseSignal(bad), /invalid_signal/);
  assert.equal(shellProgram(null), null);
  assert.equal(shellProgram(''), null);
  assert.equal(shellProgram('true'), '/bin/sh');
  assert.equal(shellProgram('/bin/bash'), '/bin/bash');
  for (const ok of ['weather', 'pdf-tools', 'a.b']) assert.ok(validSlug(ok) && validSkillName(ok), ok);
  for (const bad of ['', '..', 'a/b', 'a\\b', 'a..b', 'x:y', 'a b', 'tab\t']) assert.ok(!validSlug(bad), bad);
  for (const bad of ['', '.', '..', '../x', 'a/b', 'x..']) assert.ok(!validSkillName(bad), bad);
});

test('skill scan over a fixture tree', () => {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'norvanta-agentd-scan-'));
  const write = (rel, content = '') => {
    fs.mkdirSync(path.dirname(path.join(home, rel)), { recursive: true });
    fs.writeFileSync(path.join(home, rel), content);
  };
  for (const n of ['beta', 'Alpha', 'alpha']) write(`skills/${n}/SKILL.md`);
  write('skills/alpha/references/x.md');
  write('skills/alpha/.DS_Store');
  write('skills/beta/Main.PY');
  write('skills/py/SKILL.md');
  write('skills/py/scripts/run.py');
  write('skills/py/scripts/requirements.txt');
  write('skills/two/SKILL.md');
  write('skills/two/scripts/a.py');
  write('skills/two/scripts/b.py');
  write('skills/nomark/README.md');
  write('skills/conf/SKILL.md');
  write(
    'config.json',
    JSON.stringify({
      skills: {
        entries: {
          conf: { runtime: { kind: 'python', requiresSetup: true }, installed_at: 't1', label: '', enabled: 'no' },
          two: { runner: { command: 'run-two' } },
        },
      },
    }),
  );
  const paths = homePaths(home);
  let skills = Object.fromEntries(scanSkills(paths).map((s) => [s.name, s]));
  assert.deepEqual(Object.keys(skills), ['Alpha', 'alpha', 'beta', 'conf', 'py', 'two']);
  assert.equal(skills.alpha.runtime.kind, 'knowledge');
  assert.equal(skills.beta.runtime, null);
  assert.equal(skills.py.runtime.readiness, 'needs_setup');
  assert.equal(skills.py.runtime.requirements, 'scripts/requirements.txt');
  assert.equal(skills.two.runtime.kind, 'command');
  assert.equal(skills.conf.label, '');
  assert.equal(skills.conf.enabled, true);
  assert.equal(skills.conf.runtime.readiness, 'needs_setup');
  assert.equal(skills.conf.runtime.installedAt, 't1');
  write('venvs/py/bin/python');
  write('venvs/conf/bin/python');
  skills = Object.fromEntries(scanSkills(paths).map((s) => [s.name, s]));
  assert.equal(skills.py.runtime.readiness, 'ready');
  assert.equal(skills.py.runtime.venvPath, path.join(home, 'venvs', 'py'));
  assert.equal(skills.conf.runtime.environment, 'venv');

  // A folder whose name is not UTF-8 is listed under its name with U+FFFD, and its files are read;
  // a file name that is not UTF-8 inside an instructions-only skill counts as code.
  const raw = Buffer.concat([Buffer.from(path.join(home, 'skills', 'caf')), Buffer.from([0xe9])]);
  fs.mkdirSync(raw);
  fs.writeFileSync(Buffer.concat([raw, Buffer.from('/SKILL.md')]), '# x\n');
  assert.equal(scanSkills(paths).find((s) => s.name === 'caf\ufffd')?.runtime?.kind, 'knowledge');
  fs.writeFileSync(Buffer.concat([raw, Buffer.from('/n'), Buffer.from([0xff])]), '');
  assert.equal(scanSkills(paths).find((s) => s.name === 'caf\ufffd').runtime, null);
  fs.rmSync(home, { recursive: true, force: true });
});

test('tool output is cut at the start of a line', () => {
  const cases = [
    ['short', 10, 'short'],
    ['first line\nsecond\nthird', 14, 'second\nthird'],
    ['abcdef\nghij', 4, 'ghij'],
    ['one very long last line', 9, 'last line'],
    ['x'.repeat(20), 5, 'xxxxx'],
  ];
  for (const [text, n, shown] of cases) assert.equal(tail(text, n), shown, JSON.stringify([text, n]));
});
