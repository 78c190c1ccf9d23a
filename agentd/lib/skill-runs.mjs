// How an installed skill is started: its Python script (in its own environment when prepared)
// or the command its settings entry names.
import fs from 'node:fs';
import path from 'node:path';
import { fail } from './errors.mjs';
import { validSkillName, skillEntries, skillRecord, skillVenvPython } from './skills.mjs';
import { isPlainObject } from './home.mjs';
import { managedPythonView } from './status.mjs';
import { textList, optionalCount } from './processes.mjs';

// The folder of an installed skill named by a caller: one existing folder directly under skills.
export function skillFolder(paths, name) {
  if (!validSkillName(name)) fail('invalid_skill_name', typeof name === 'string' ? name : '');
  const dir = path.join(paths.skills, name);
  let st;
  try {
    st = fs.lstatSync(dir);
  } catch {
    fail('skill_not_found', name);
  }
  if (!st.isDirectory() && !st.isSymbolicLink()) fail('skill_not_found', name);
  return dir;
}

export function pythonFor(paths, name) {
  const venv = skillVenvPython(paths, name);
  if (fs.existsSync(venv)) return venv;
  const managed = managedPythonView(paths).executable;
  return managed ?? 'python3';
}

export function skillLaunch(paths, params) {
  const name = params.name;
  const dir = skillFolder(paths, name);
  const entry = skillEntries(paths)[name];
  const record = skillRecord(paths, name, dir, skillEntries(paths));
  const runtime = record.runtime;
  const userArgs = textList(params, 'args');
  const base = {
    cwd: dir,
    env: null,
    timeoutMs: optionalCount(params, 'timeoutMs'),
    noOutputTimeoutMs: optionalCount(params, 'noOutputTimeoutMs'),
    runKind: 'skill',
    skillName: name,
    userArgs,
    detached: false,
  };
  if (record.enabled === false) fail('skill_disabled', name);
  if (!runtime || !runtime.hasRunner) fail('skill_not_runnable', name);
  if (runtime.readiness === 'needs_setup') fail('skill_needs_setup', name);
  const runner = isPlainObject(entry) && isPlainObject(entry.runner) ? entry.runner : {};
  const runnerArgs = Array.isArray(runner.args) && runner.args.every((a) => typeof a === 'string') ? runner.args : [];
  if (runtime.kind === 'python' && runtime.script) {
    const script = path.join(dir, runtime.script);
    const command =
      runtime.environment === 'venv' || typeof runner.command !== 'string' ? pythonFor(paths, name) : runner.command;
    return { ...base, command, args: [script, ...runnerArgs, ...userArgs], summary: `skill ${name}` };
  }
  if (typeof runner.command === 'string' && runner.command !== '') {
    return { ...base, command: runner.command, args: [...runnerArgs, ...userArgs], summary: `skill ${name}` };
  }
  return fail('skill_not_runnable', name);
}
