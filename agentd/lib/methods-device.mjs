// Device credentials (config.json "device"), pairing with the cloud service, capability preferences.
import os from 'node:os';
import { fail, RpcError } from './errors.mjs';
import { isPlainObject } from './home.mjs';
import { readConfig, updateConfig, section, withoutTrailingSlashes } from './config.mjs';
import { deviceView, capabilityView, computedFingerprint, FINGERPRINT_VERSION, platformName } from './status.mjs';
import { scanSkills } from './skills.mjs';
import { listMcpSummaries } from './mcp-config.mjs';
import { requiredText, optionalText } from './processes.mjs';
import { fetchWithinOrigin, readLimited, RedirectRefused } from './http-fetch.mjs';
import { maskError, serverSecrets } from './mask.mjs';
import { parseJson, toJson } from './well-formed.mjs';

export const CLOUD_TIMEOUT_MS = 4000;
// The largest answer read from an outside party (skill bundles are allowed more).
export const MAX_REPLY_BYTES = 16 * 1024 * 1024;
const CLIENT_VERSION = '0.1.0';

export function httpBase(raw, key) {
  let url;
  try {
    url = new URL(raw);
  } catch {
    fail('invalid_params', `${key} must be an http(s) address`);
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:')
    fail('invalid_params', `${key} must be an http(s) address`);
  if (url.username || url.password) fail('invalid_params', `${key} must not carry credentials`);
  return withoutTrailingSlashes(raw);
}

// One JSON request to an outside party; failures become `<prefix>_unreachable` or `<prefix>_failed`.
// A redirect is followed only within the party's origin, so a login header never goes elsewhere.
// The answer is read up to `maxBytes` (`<prefix>_failed:the reply is larger than <n> MiB` past it),
// and an error the party sends back never shows the login it was given.
export async function fetchJson(
  url,
  {
    method = 'GET',
    headers = {},
    body,
    timeoutMs = CLOUD_TIMEOUT_MS,
    prefix,
    notFoundAsNull = false,
    maxBytes = MAX_REPLY_BYTES,
  },
) {
  let res;
  try {
    res = await fetchWithinOrigin(url, {
      method,
      headers: {
        Accept: 'application/json',
        ...(body !== undefined ? { 'Content-Type': 'application/json' } : {}),
        ...headers,
      },
      body: body === undefined ? undefined : toJson(body),
      signal: AbortSignal.timeout(timeoutMs),
    });
  } catch (err) {
    if (err instanceof RedirectRefused) throw new RpcError(`${prefix}_failed`, err.reason);
    throw new RpcError(`${prefix}_unreachable`, err.cause && err.cause.message ? err.cause.message : err.message);
  }
  if (res.status === 404 && notFoundAsNull) {
    await res.body?.cancel().catch(() => {});
    return null;
  }
  const chunks = [];
  try {
    if (res.body)
      await readLimited(
        res.body,
        maxBytes,
        (c) => {
          chunks.push(c);
        },
        () => new RpcError(`${prefix}_failed`, `the reply is larger than ${maxBytes / 1024 / 1024} MiB`),
      );
  } catch (err) {
    if (err instanceof RpcError) throw err;
    throw new RpcError(`${prefix}_unreachable`, err.cause && err.cause.message ? err.cause.message : err.message);
  }
  const text = Buffer.concat(chunks).toString('utf8');
  let data = null;
  try {
    data = text ? parseJson(text) : null;
  } catch {
    /* not JSON */
  }
  if (!res.ok) {
    const detail =
      isPlainObject(data) && typeof data.detail === 'string'
        ? data.detail
        : isPlainObject(data) && typeof data.message === 'string'
          ? data.message
          : `HTTP ${res.status}`;
    const secrets = serverSecrets({ headers });
    throw maskError(new RpcError(`${prefix}_failed`, detail, { secrets }), secrets);
  }
  if (data === null) throw new RpcError(`${prefix}_failed`, 'the reply is not JSON');
  return data;
}

function storeCredentials(
  ctx,
  { serverUrl, deviceId, deviceToken, name, platform, deviceFamily, clientVersion, autoConnect },
) {
  return updateConfig(ctx.paths, (doc) => {
    const device = isPlainObject(doc.device) ? doc.device : {};
    device.serverUrl = serverUrl;
    device.deviceId = deviceId;
    device.deviceToken = deviceToken;
    if (name !== null) device.name = name;
    if (platform !== null) device.platform = platform;
    if (deviceFamily !== null) device.deviceFamily = deviceFamily;
    if (clientVersion !== null) device.clientVersion = clientVersion;
    device.autoConnect = autoConnect;
    if (typeof device.fingerprint !== 'string' || device.fingerprint.trim() === '')
      device.fingerprint = computedFingerprint(ctx.paths.home);
    if (typeof device.fingerprintVersion !== 'string' || device.fingerprintVersion.trim() === '')
      device.fingerprintVersion = FINGERPRINT_VERSION;
    doc.device = device;
    return deviceView(doc, ctx.paths.home);
  });
}

export function deviceMethods(ctx) {
  return {
    set_device_credentials: (params) => {
      const serverUrl = httpBase(requiredText(params, 'serverUrl'), 'serverUrl');
      const deviceId = requiredText(params, 'deviceId');
      const deviceToken = requiredText(params, 'deviceToken');
      if (/[\r\n\0]/.test(deviceToken) || /[\r\n\0]/.test(deviceId))
        fail('invalid_params', 'control characters in the credentials');
      const device = storeCredentials(ctx, {
        serverUrl,
        deviceId,
        deviceToken,
        name: optionalText(params, 'name'),
        platform: optionalText(params, 'platform'),
        deviceFamily: optionalText(params, 'deviceFamily'),
        clientVersion: optionalText(params, 'clientVersion'),
        autoConnect: params.autoConnect !== false,
      });
      ctx.log('device credentials stored');
      return { ok: true, device };
    },
    clear_device_credentials: () => {
      const device = updateConfig(ctx.paths, (doc) => {
        if (isPlainObject(doc.device)) {
          delete doc.device.serverUrl;
          delete doc.device.deviceId;
          delete doc.device.deviceToken;
        }
        return deviceView(doc, ctx.paths.home);
      });
      ctx.log('device credentials cleared');
      return { ok: true, device };
    },
    // Pairs this machine with the cloud service at `serverUrl` using the signed-in user's access token.
    pair_device: async (params) => {
      const serverUrl = httpBase(requiredText(params, 'serverUrl'), 'serverUrl');
      const accessToken = requiredText(params, 'accessToken');
      const name = requiredText(params, 'name');
      if (/[\r\n\0]/.test(accessToken)) fail('invalid_params', 'control characters in accessToken');
      const current = deviceView(readConfig(ctx.paths), ctx.paths.home);
      const reply = await fetchJson(`${serverUrl}/api/v1/devices/pair`, {
        method: 'POST',
        prefix: 'cloud',
        headers: { Authorization: `Bearer ${accessToken}` },
        body: {
          name,
          platform: platformName(),
          device_family: 'desktop',
          client_version: CLIENT_VERSION,
          device_fingerprint: current.fingerprint,
          device_fingerprint_version: current.fingerprintVersion,
          metadata: { hostname: os.hostname() },
        },
      });
      const dev = isPlainObject(reply.device) ? reply.device : {};
      if (typeof dev.id !== 'string' || typeof reply.device_token !== 'string' || reply.device_token === '') {
        fail('cloud_failed', 'the pairing reply has no device id or token');
      }
      const device = storeCredentials(ctx, {
        serverUrl,
        deviceId: dev.id,
        deviceToken: reply.device_token,
        name: typeof dev.name === 'string' ? dev.name : name,
        platform: typeof dev.platform === 'string' ? dev.platform : platformName(),
        deviceFamily: typeof dev.device_family === 'string' ? dev.device_family : 'desktop',
        clientVersion: CLIENT_VERSION,
        autoConnect: true,
      });
      ctx.log('device paired');
      return { ok: true, device };
    },
    update_capability_preferences: (params) => {
      const profile = optionalText(params, 'profile');
      const packs = params.enabledPacks;
      if (
        packs !== undefined &&
        packs !== null &&
        (!Array.isArray(packs) || !packs.every((p) => typeof p === 'string'))
      ) {
        fail('invalid_params', 'enabledPacks must be a list of texts');
      }
      const view = updateConfig(ctx.paths, (doc) => {
        const caps = isPlainObject(doc.capabilities) ? doc.capabilities : {};
        if (profile !== null) caps.profile = profile.trim();
        if (Array.isArray(packs)) caps.enabledPacks = [...new Set(packs.map((p) => p.trim()).filter((p) => p !== ''))];
        doc.capabilities = caps;
        return capabilityView(doc);
      });
      return { ok: true, ...view };
    },
    // Refreshes what this machine offers and, when the device is paired, reports it to the cloud service.
    sync_capabilities: async () => {
      const skills = scanSkills(ctx.paths);
      const servers = listMcpSummaries(ctx.paths);
      const doc = readConfig(ctx.paths);
      const d = section(doc, 'device');
      const view = capabilityView(doc);
      const summary = { skills: skills.length, mcp_servers: servers.length, ...view };
      if (!deviceView(doc, ctx.paths.home).configured)
        return { ok: true, synced: false, reason: 'device_not_configured', ...summary };
      const reply = await fetchJson(
        `${withoutTrailingSlashes(d.serverUrl)}/api/v1/devices/${encodeURIComponent(d.deviceId)}/capabilities`,
        {
          method: 'PUT',
          prefix: 'cloud',
          notFoundAsNull: true,
          headers: { Authorization: `Device ${d.deviceToken}` },
          body: {
            skills: skills.map((s) => ({
              name: s.name,
              label: s.label,
              enabled: s.enabled,
              kind: s.runtime ? s.runtime.kind : null,
            })),
            mcp_servers: servers.map((s) => ({ name: s.name, enabled: s.enabled })),
            capability_profile: view.capability_profile,
            enabled_capability_packs: view.enabled_capability_packs,
          },
        },
      );
      // A server without capability reports answers 404: the local state is refreshed, nothing was sent.
      if (reply === null) return { ok: true, synced: false, reason: 'cloud_capability_sync_not_offered', ...summary };
      return { ok: true, synced: true, ...summary };
    },
  };
}
