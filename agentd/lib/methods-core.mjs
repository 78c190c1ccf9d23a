// Status, listings and service control.
import { buildStatus } from './status.mjs';
import { scanSkills } from './skills.mjs';
import { listMcpSummaries } from './mcp-config.mjs';

export function coreMethods(ctx) {
  return {
    get_status: () => buildStatus(ctx),
    list_skills: () => scanSkills(ctx.paths),
    list_mcp_servers: () => listMcpSummaries(ctx.paths),
    shutdown: () => {
      ctx.stopping = true;
      return { ok: true, stopping: true, pid: process.pid };
    },
  };
}
