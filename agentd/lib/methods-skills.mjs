// Skill management: install (from the configured skill hub or a local folder), uninstall, Python
// environments; and the lookups on the skill hub, the MCP registry and the managed Python source.
import { runToEnd } from './launcher.mjs';
import { childBaseEnv } from './child-env.mjs';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fail } from './errors.mjs';
import { isPlainObject, nowIso, readJsonFile, writeJsonAtomic, ensureDir } from './home.mjs';
import { updateConfig, endpoint } from './config.mjs';
import { skillFolder } from './skill-runs.mjs';
import { managedPythonView } from './status.mjs';
import { requiredText, optionalText, optionalCount } from './processes.mjs';
import { fetchJson, httpBase } from './methods-device.mjs';

export const SETUP_TIMEOUT_MS = 15 * 60 * 1000;
const HUB_TIMEOUT_MS = 30000;
// A skill bundle carries the skill's files (base64 in JSON): it may be larger than other answers.
export const MAX_BUNDLE_BYTES = 64 * 1024 * 1024;

export function validSlug(slug) {
  return typeof slug === 'string' && slug !== '' && !slug.includes('..') && !/[/\\:\s\0]/.test(slug);
}

// Runs a set-up program to its end, every process it starts too (see launcher.mjs).
function run(file, args, opts) {
  return runToEnd(file, args, { timeoutMs: SETUP_TIMEOUT_MS, env: childBaseEnv(), ...opts });
}

// The end of a tool's output, at most `n` characters, beginning at the start of a line (or,
// should the last line alone be longer, of a word).
export function tail(text, n = 600) {
  const t = String(text || '').trim();
  if (t.length <= n) return t;
  const cut = t.slice(t.length - n);
  const before = t[t.length - n - 1];
  if (before === '\n') return cut.trim();
  const line = cut.indexOf('\n');
  if (line >= 0 && line + 1 < cut.length) return cut.slice(line + 1).trim();
  if (/\s/.test(before)) return cut.trim();
  const word = cut.search(/\s/);
  return word >= 0 ? cut.slice(word + 1).trim() : cut;
}

function removeEntry(ctx, name) {
  try {
    updateConfig(ctx.paths, (doc) => {
      if (isPlainObject(doc.skills) && isPlainObject(doc.skills.entries)) delete doc.skills.entries[name];
    });
  } catch (err) {
    ctx.log(`could not update config.json after removing a skill: ${err.message}`);
  }
}

function setEntry(ctx, name, entry) {
  updateConfig(ctx.paths, (doc) => {
    if (!isPlainObject(doc.skills)) doc.skills = {};
    if (!isPlainObject(doc.skills.entries)) doc.skills.entries = {};
    doc.skills.entries[name] = {
      ...(isPlainObject(doc.skills.entries[name]) ? doc.skills.entries[name] : {}),
      ...entry,
    };
  });
}

async function setupVenv(ctx, name) {
  const dir = skillFolder(ctx.paths, name);
  const venv = path.join(ctx.paths.venvs, name);
  const base = managedPythonView(ctx.paths).executable ?? 'python3';
  ensureDir(ctx.paths.venvs);
  const requirements = path.join(dir, 'scripts', 'requirements.txt');
  const needsPip = fs.existsSync(requirements);
  const made = await run(base, ['-m', 'venv', ...(needsPip ? [] : ['--without-pip']), venv], {});
  if (!made.ok) fail('python_venv_failed', tail(made.stderr) || (made.error && made.error.message));
  const python = path.join(venv, 'bin', 'python');
  let installed = false;
  if (needsPip) {
    // Wheels only: nothing downloaded is built or run while the environment is prepared.
    const pip = await run(
      python,
      ['-m', 'pip', 'install', '--disable-pip-version-check', '--no-input', '--only-binary=:all:', '-r', requirements],
      { cwd: dir },
    );
    if (!pip.ok) {
      fs.rmSync(venv, { recursive: true, force: true });
      fail('python_requirements_failed', tail(pip.stderr) || (pip.error && pip.error.message));
    }
    installed = true;
  }
  return { ok: true, name, venv_path: venv, python, requirements_installed: installed, prepared_at: nowIso() };
}

// A skill bundle from the hub: {files: [{path, content_base64, sha256}], version?, owner?, label?, description?}.
function writeBundle(ctx, slug, bundle) {
  if (!isPlainObject(bundle) || !Array.isArray(bundle.files) || bundle.files.length === 0)
    fail('skill_bundle_invalid', 'no files');
  const staging = path.join(ctx.paths.skills, `.${slug}.${crypto.randomBytes(4).toString('hex')}.installing`);
  ensureDir(staging);
  try {
    let hasSkillMd = false;
    for (const f of bundle.files) {
      if (
        !isPlainObject(f) ||
        typeof f.path !== 'string' ||
        typeof f.content_base64 !== 'string' ||
        typeof f.sha256 !== 'string'
      ) {
        fail('skill_bundle_invalid', 'a file entry is malformed');
      }
      const rel = path.normalize(f.path);
      if (path.isAbsolute(rel) || rel === '.' || rel.startsWith('..') || rel.includes('\0'))
        fail('skill_bundle_invalid', `unsafe path ${f.path}`);
      const data = Buffer.from(f.content_base64, 'base64');
      if (crypto.createHash('sha256').update(data).digest('hex') !== f.sha256.toLowerCase())
        fail('skill_bundle_checksum_mismatch', f.path);
      const target = path.join(staging, rel);
      fs.mkdirSync(path.dirname(target), { recursive: true });
      fs.writeFileSync(target, data, { mode: 0o644 });
      if (rel === 'SKILL.md') hasSkillMd = true;
    }
    if (!hasSkillMd) fail('skill_bundle_invalid', 'no SKILL.md');
    const dest = path.join(ctx.paths.skills, slug);
    fs.rmSync(dest, { recursive: true, force: true });
    fs.renameSync(staging, dest);
  } catch (err) {
    fs.rmSync(staging, { recursive: true, force: true });
    throw err;
  }
}

export function skillMethods(ctx) {
  const hub = () => endpoint(ctx.paths, 'skillHub') ?? fail('skill_hub_not_configured');
  const registry = () => endpoint(ctx.paths, 'mcpRegistry') ?? fail('mcp_registry_not_configured');

  async function install(params) {
    const source = requiredText(params, 'sourcePath');
    const installDeps = params.installDeps === true;
    let name;
    const entry = ctx.history.add({
      runType: 'install_skill',
      summary: `install ${source}`,
      requestPayload: { sourcePath: source, installDeps },
    });
    try {
      if (source.startsWith('clawhub:')) {
        const slug = source.slice('clawhub:'.length);
        if (!validSlug(slug)) fail('invalid_skill_slug', slug);
        const base = hub();
        const bundle = await fetchJson(`${base}/api/v1/skills/${encodeURIComponent(slug)}/bundle`, {
          prefix: 'skill_hub',
          timeoutMs: HUB_TIMEOUT_MS,
          maxBytes: MAX_BUNDLE_BYTES,
        });
        ensureDir(ctx.paths.skills);
        writeBundle(ctx, slug, bundle);
        name = slug;
        const meta = (k) => (typeof bundle[k] === 'string' ? bundle[k] : undefined);
        setEntry(ctx, slug, {
          source: 'clawhub',
          slug,
          label: meta('label') ?? meta('displayName'),
          description: meta('description'),
          version: meta('version'),
          owner: meta('owner'),
          moderation: meta('moderation'),
          installed_at: nowIso(),
        });
      } else if (path.isAbsolute(source)) {
        if (!fs.existsSync(path.join(source, 'SKILL.md'))) fail('skill_source_invalid', 'the folder has no SKILL.md');
        name = path.basename(source);
        if (!validSlug(name)) fail('invalid_skill_name', name);
        ensureDir(ctx.paths.skills);
        const dest = path.join(ctx.paths.skills, name);
        fs.rmSync(dest, { recursive: true, force: true });
        fs.cpSync(source, dest, { recursive: true, dereference: false });
        setEntry(ctx, name, { source: 'local', installed_at: nowIso() });
      } else {
        fail('skill_source_unsupported', source);
      }
      let setup = null;
      if (installDeps && fs.existsSync(path.join(ctx.paths.skills, name, 'scripts', 'requirements.txt')))
        setup = await setupVenv(ctx, name);
      const result = { ok: true, name, installed: true, python_env: setup };
      ctx.history.complete(entry.id, { status: 'completed', responsePayload: { name } });
      return result;
    } catch (err) {
      ctx.history.complete(entry.id, { status: 'failed', errorMessage: err.message });
      throw err;
    }
  }

  return {
    install_skill: install,
    uninstall_skill: (params) => {
      const name = requiredText(params, 'name');
      const dir = skillFolder(ctx.paths, name);
      if (fs.lstatSync(dir).isSymbolicLink()) fs.unlinkSync(dir);
      else fs.rmSync(dir, { recursive: true, force: true });
      fs.rmSync(path.join(ctx.paths.venvs, name), { recursive: true, force: true });
      removeEntry(ctx, name);
      return { ok: true, name, removed: true };
    },
    setup_python_skill_env: (params) => setupVenv(ctx, requiredText(params, 'name')),
    // Downloading a Python build needs a configured source; without one this says so.
    ensure_managed_python: () => {
      const view = managedPythonView(ctx.paths);
      if (view.installed) return { ok: true, managed_python: view };
      const source = endpoint(ctx.paths, 'managedPython');
      if (!source) fail('managed_python_source_not_configured');
      return fail(
        'managed_python_download_unsupported',
        'install a Python build under runtimes/python and record it in its runtime.json',
      );
    },
    search_clawhub_skills: async (params) => {
      const base = hub();
      const query = optionalText(params, 'query') ?? '';
      const limit = optionalCount(params, 'limit') ?? 20;
      const reply = await fetchJson(`${base}/api/v1/search?q=${encodeURIComponent(query)}&limit=${limit}`, {
        prefix: 'skill_hub',
        timeoutMs: HUB_TIMEOUT_MS,
      });
      const results = Array.isArray(reply.results) ? reply.results.filter(isPlainObject) : [];
      return {
        results: results.map((r) => ({
          slug: typeof r.slug === 'string' ? r.slug : '',
          displayName: typeof r.displayName === 'string' ? r.displayName : typeof r.slug === 'string' ? r.slug : '',
          summary: typeof r.summary === 'string' ? r.summary : '',
          score: typeof r.score === 'number' ? r.score : 0,
        })),
      };
    },
    search_smithery_mcp_servers: async (params) => {
      const base = registry();
      const query = optionalText(params, 'query') ?? '';
      const limit = optionalCount(params, 'limit') ?? 20;
      const reply = await fetchJson(`${base}/servers?q=${encodeURIComponent(query)}&pageSize=${limit}`, {
        prefix: 'mcp_registry',
        timeoutMs: HUB_TIMEOUT_MS,
      });
      const list = Array.isArray(reply.results) ? reply.results : Array.isArray(reply.servers) ? reply.servers : [];
      return {
        results: list.filter(isPlainObject).map((s) => ({
          name: typeof s.name === 'string' ? s.name : (s.displayName ?? s.qualifiedName ?? ''),
          qualifiedName: typeof s.qualifiedName === 'string' ? s.qualifiedName : '',
          description: typeof s.description === 'string' ? s.description : '',
          useCount: typeof s.useCount === 'number' ? s.useCount : 0,
          connectionUrl: typeof s.connectionUrl === 'string' ? s.connectionUrl : null,
        })),
      };
    },
    get_smithery_mcp_server_details: async (params) => {
      const base = registry();
      const qualifiedName = requiredText(params, 'qualifiedName');
      const reply = await fetchJson(`${base}/servers/${encodeURIComponent(qualifiedName)}`, {
        prefix: 'mcp_registry',
        timeoutMs: HUB_TIMEOUT_MS,
      });
      if (!isPlainObject(reply)) fail('mcp_registry_failed', 'the reply is not an object');
      return reply;
    },
    // Records a registry server in mcp.json. Its settings stay in their own member, never in the URL.
    install_smithery_mcp_server: (params) => {
      const qualifiedName = requiredText(params, 'qualifiedName');
      const installName = optionalText(params, 'installName') || qualifiedName.split('/').pop();
      if (!installName || /[\0\r\n]/.test(installName)) fail('invalid_params', 'installName');
      const connectionUrl = httpBase(requiredText(params, 'connectionUrl'), 'connectionUrl');
      const config = params.config === undefined || params.config === null ? {} : params.config;
      if (!isPlainObject(config)) fail('invalid_params', 'config must be an object');
      const doc = readJsonFile(ctx.paths.mcp, {});
      if (!isPlainObject(doc)) fail('mcp_config_invalid');
      if (!isPlainObject(doc.mcpServers)) doc.mcpServers = {};
      if (doc.mcpServers[installName] !== undefined && params.overwrite !== true)
        fail('mcp_server_exists', installName);
      doc.mcpServers[installName] = {
        url: connectionUrl,
        qualifiedName,
        config,
        enabled: true,
        installed_at: nowIso(),
      };
      writeJsonAtomic(ctx.paths.mcp, doc);
      return { name: installName, qualifiedName };
    },
  };
}
