// Every method group of the service, registered in this order.
import { RunHistory, Approvals } from './history.mjs';
import { processMethods } from './methods-processes.mjs';
import { fileMethods } from './methods-files.mjs';
import { approvalMethods } from './methods-approvals.mjs';
import { mcpMethods } from './methods-mcp.mjs';
import { deviceMethods } from './methods-device.mjs';
import { skillMethods } from './methods-skills.mjs';

function stores(ctx) {
  ctx.history = new RunHistory(ctx.paths.history);
  ctx.approvals = new Approvals(ctx.paths.approvals);
  return {};
}

export const allMethodModules = [
  stores,
  processMethods,
  fileMethods,
  approvalMethods,
  mcpMethods,
  deviceMethods,
  skillMethods,
];
