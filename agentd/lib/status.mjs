// The service's own status report (get_status) and the capability preferences it rests on.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import crypto from 'node:crypto';
import { readJsonObject } from './home.mjs';
import { readConfig, section, stringOr, boolOr } from './config.mjs';
import { listSkillNames } from './skills.mjs';
import { readMcpServers } from './mcp-config.mjs';

export const PROFILE_PACKS = {
  student: ['learning_capture', 'research_assistant'],
  white_collar: ['office_bridge', 'research_assistant'],
  custom: ['office_bridge', 'research_assistant'],
};

export const PACK_SKILLS = {
  office_bridge: ['Word / DOCX', 'Excel / XLSX', 'Nano Pdf'],
  learning_capture: ['Obsidian', 'Summarize', 'Openai Whisper'],
  research_assistant: ['Summarize', 'Multi Search Engine', 'Openai Whisper'],
  advanced_automation: ['Agent Browser', 'API Gateway', 'mcporter', 'Skill Vetter', 'Find Skills'],
};

export const FINGERPRINT_VERSION = 'v1';

export function normaliseProfile(value) {
  const t = typeof value === 'string' ? value.trim() : '';
  return t === 'custom' || t === 'student' ? t : 'white_collar';
}

export function normalisePacks(value, profile) {
  const out = [];
  if (Array.isArray(value)) {
    for (const v of value) {
      if (typeof v !== 'string') continue;
      const t = v.trim();
      if (t !== '' && !out.includes(t)) out.push(t);
    }
  }
  return out.length > 0 ? out : [...PROFILE_PACKS[profile]];
}

export function recommendedSkills(packs) {
  const out = [];
  for (const pack of packs) for (const label of PACK_SKILLS[pack] || []) if (!out.includes(label)) out.push(label);
  return out;
}

export function capabilityView(doc) {
  const caps = section(doc, 'capabilities');
  const profile = normaliseProfile(caps.profile);
  const packs = normalisePacks(caps.enabledPacks, profile);
  return { capability_profile: profile, enabled_capability_packs: packs, recommended_skills: recommendedSkills(packs) };
}

// A stable identifier of this machine and user, used when the device is paired.
export function computedFingerprint(home) {
  let machine = '';
  for (const f of ['/etc/machine-id', '/var/lib/dbus/machine-id']) {
    try {
      machine = fs.readFileSync(f, 'utf8').trim();
      if (machine) break;
    } catch {
      /* try the next */
    }
  }
  if (!machine) machine = os.hostname();
  let user = '';
  try {
    user = os.userInfo().username;
  } catch {
    user = String(process.getuid?.() ?? '');
  }
  return crypto
    .createHash('sha256')
    .update(`norvanta-device\0${machine}\0${user}\0${path.resolve(home)}`)
    .digest('hex');
}

export function deviceView(doc, home) {
  const d = section(doc, 'device');
  const serverUrl = stringOr(d, 'serverUrl', '');
  const deviceId = stringOr(d, 'deviceId', '');
  const deviceToken = stringOr(d, 'deviceToken', '');
  const configured = serverUrl !== '' && deviceId !== '' && deviceToken !== '';
  const fingerprint = stringOr(d, 'fingerprint', '').trim() !== '' ? d.fingerprint : computedFingerprint(home);
  const fingerprintVersion =
    stringOr(d, 'fingerprintVersion', '').trim() !== '' ? d.fingerprintVersion : FINGERPRINT_VERSION;
  return {
    configured,
    serverUrl,
    deviceId,
    fingerprint,
    fingerprintVersion,
    name: stringOr(d, 'name', ''),
    autoConnect: boolOr(d, 'autoConnect', true),
  };
}

export function managedPythonView(paths, installing = false) {
  const rec = readJsonObject(path.join(paths.managedPython, 'runtime.json'));
  const str = (k) => (typeof rec[k] === 'string' ? rec[k] : null);
  let executable = str('executable');
  if (executable !== null) {
    try {
      fs.statSync(executable);
    } catch {
      executable = null;
    }
  }
  const installed = executable !== null;
  let current = path.join(paths.managedPython, 'current');
  try {
    fs.statSync(current);
  } catch {
    current = null;
  }
  return {
    source: str('source') ?? 'python-build-standalone',
    installed,
    path: current,
    executable,
    release_tag: str('release_tag'),
    asset_name: str('asset_name'),
    target_triple: str('target_triple'),
    version_prefix: str('version_prefix'),
    installed_at: installed ? str('installed_at') : null,
    installing,
    proxy_configured: typeof rec.proxy_configured === 'boolean' ? rec.proxy_configured : false,
    proxy_url: str('proxy_url'),
    proxy_source: str('proxy_source'),
    last_error: installed ? null : str('last_error'),
    last_error_code: installed ? null : str('last_error_code'),
    last_error_hint: installed ? null : str('last_error_hint'),
    last_error_details: installed ? null : str('last_error_details'),
    last_error_at: installed ? null : str('last_error_at'),
  };
}

export function platformName() {
  return process.platform === 'darwin' ? 'macos' : process.platform;
}

export function buildStatus(ctx) {
  const { paths } = ctx;
  const doc = readConfig(paths);
  const device = deviceView(doc, paths.home);
  const caps = capabilityView(doc);
  return {
    platform: platformName(),
    state_dir: paths.home,
    skills_dir: paths.skills,
    mcp_config_path: paths.mcp,
    skill_count: listSkillNames(paths).length,
    mcp_server_count: readMcpServers(paths).length,
    daemon_port: ctx.port,
    daemon_running: true,
    ws_connected: false,
    approval_count: ctx.approvals ? ctx.approvals.pendingCount() : 0,
    capability_profile: caps.capability_profile,
    enabled_capability_packs: caps.enabled_capability_packs,
    recommended_skills: caps.recommended_skills,
    device_configured: device.configured,
    device,
    managed_python: managedPythonView(paths),
  };
}
