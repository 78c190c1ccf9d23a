// The process group of one program the service started (a process, a command, a skill, or the small
// shell that leads an MCP server): the program leads it, and what it starts stays in it unless it
// leaves on purpose.
//
// While the leader lives, the group's id is the leader's pid and names nothing else. Once the leader
// has ended, Linux keeps the id reserved as long as any member of the group lives, so the group can
// still be signalled and reaches only this run's processes; only an empty group's id may pass to
// another program. The group is therefore watched from the moment its leader ends: every WATCH_MS
// it is asked whether any member still runs, and the first time none does it is marked empty and
// never signalled again. (For the id to name a stranger between two looks, the system would have to
// hand out every other process id within WATCH_MS.) A member that has ended but was never reaped (a
// zombie, as orphans are where nothing reaps them) cannot be signalled and does not count.
import fs from 'node:fs';
import { procStat, isRunning } from './proc-stat.mjs';

export const WATCH_MS = 100;

const running = (stat, group) => isRunning(stat) && stat.group === group;

export class ProcessGroup {
  constructor(id) {
    this.id = id;
    this.leaderAlive = true;
    this.empty = false;
    this.released = false;
    this.member = null;
    this.timer = null;
    this.onEmpty = [];
    this.emptied = new Promise((resolve) => this.onEmpty.push(resolve));
  }

  // Whether any process of the group may still run (and so be signalled through it).
  get live() {
    return !this.empty && !this.released;
  }

  // The leader has ended (and been reaped): from now on the group is looked at until it is empty.
  leaderEnded() {
    if (!this.leaderAlive) return;
    this.leaderAlive = false;
    if (!this.look() || this.released) return;
    this.timer = setInterval(() => this.look(), WATCH_MS);
    this.timer.unref();
  }

  // Is a member still running? Marks the group empty the first time none is.
  look() {
    if (!this.live) return false;
    if (this.leaderAlive || this.hasRunningMember()) return true;
    this.markEmpty();
    return false;
  }

  hasRunningMember() {
    try {
      process.kill(-this.id, 0);
    } catch (err) {
      if (err.code !== 'EPERM') return false;
    }
    // Something holds the id; it counts only if it runs (a zombie does not).
    if (this.member !== null && running(procStat(this.member), this.id)) return true;
    let entries;
    try {
      entries = fs.readdirSync('/proc');
    } catch {
      return true;
    }
    for (const name of entries) {
      if (name.charCodeAt(0) < 48 || name.charCodeAt(0) > 57) continue;
      if (running(procStat(name), this.id)) {
        this.member = Number(name);
        return true;
      }
    }
    return false;
  }

  markEmpty() {
    this.empty = true;
    this.stopWatching();
    for (const resolve of this.onEmpty.splice(0)) resolve();
  }

  stopWatching() {
    if (this.timer) clearInterval(this.timer);
    this.timer = null;
  }

  // Signals every process of the group; false when there is none left to reach.
  signal(signal) {
    if (!this.look()) return false;
    try {
      process.kill(-this.id, signal);
      return true;
    } catch {
      if (!this.leaderAlive) return this.look();
    }
    // The leader lives but left its group: it is still this run's program.
    try {
      process.kill(this.id, signal);
      return true;
    } catch {
      return false;
    }
  }

  // The service no longer answers for this group (a detached run that has ended): it is never
  // signalled again and not watched any more.
  release() {
    this.released = true;
    this.stopWatching();
  }
}
