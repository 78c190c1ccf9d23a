import { apiRequest, jsonBody } from "../client";
import { Query, seg } from "../paths";
import type { DeviceRun, PairedDevice } from "@/model/types";

const json = (method: string, body?: unknown) => ({ method, body: body === undefined ? undefined : jsonBody(body) });

export const deviceApi = {
  list() {
    return apiRequest<{ items: PairedDevice[] }>("/devices");
  },
  pair(body: {
    name: string;
    platform: string;
    device_family: string;
    client_version: string;
    device_fingerprint: string;
    device_fingerprint_version: number | string;
    metadata?: Record<string, unknown>;
  }) {
    return apiRequest<{ device: PairedDevice; device_token: string }>("/devices/pair", json("POST", body));
  },
  rename(id: string, name: string) {
    return apiRequest<PairedDevice>(`/devices/${seg(id)}`, json("PATCH", { name }));
  },
  async remove(id: string) {
    await apiRequest(`/devices/${seg(id)}`, json("DELETE"));
  },
  listRuns(id: string, opts: { limit?: number } = {}) {
    return apiRequest<{ items: DeviceRun[] }>(`/devices/${seg(id)}/runs${new Query().given("limit", opts.limit)}`);
  },
  getRun(id: string, runId: string) {
    return apiRequest<DeviceRun>(`/devices/${seg(id)}/runs/${seg(runId)}`);
  },
  resolveRunApproval(id: string, runId: string, decision: "approve" | "deny") {
    return apiRequest<DeviceRun>(`/devices/${seg(id)}/runs/${seg(runId)}/approval`, json("POST", { decision }));
  },
  // Offered by the service; no page calls these.
  get(id: string) {
    return apiRequest<PairedDevice>(`/devices/${seg(id)}`);
  },
  getCapabilities(id: string) {
    return apiRequest<unknown>(`/devices/${seg(id)}/capabilities`);
  },
  run(id: string, body: Record<string, unknown>) {
    return apiRequest<DeviceRun>(`/devices/${seg(id)}/runs`, json("POST", body));
  },
};
