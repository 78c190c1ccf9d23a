import { apiRequest, jsonBody } from "../client";
import { Query, seg } from "../paths";
import type { InboxItem } from "@/model/types";

const json = (method: string, body?: unknown) => ({ method, body: body === undefined ? undefined : jsonBody(body) });

export const inboxApi = {
  create(body: { content: string; category?: string; source?: string; voice_transcript?: string }) {
    return apiRequest<InboxItem>("/inbox", json("POST", body));
  },
  list(opts: { category?: string; include_processed?: boolean; limit?: number; offset?: number } = {}) {
    const q = new Query()
      .given("category", opts.category)
      .given("include_processed", opts.include_processed === true ? "true" : undefined)
      .given("limit", opts.limit)
      .given("offset", opts.offset);
    return apiRequest<{ items: InboxItem[]; unprocessed_count: number }>(`/inbox${q}`);
  },
  get(id: string) {
    return apiRequest<InboxItem>(`/inbox/${seg(id)}`);
  },
  update(id: string, changes: Partial<InboxItem>) {
    return apiRequest<InboxItem>(`/inbox/${seg(id)}`, json("PATCH", changes));
  },
  async delete(id: string) {
    await apiRequest(`/inbox/${seg(id)}`, json("DELETE"));
  },
  // Offered by the service; no page calls these.
  stats() {
    return apiRequest<unknown>("/inbox/stats");
  },
  batch(item_ids: string[], action: string) {
    return apiRequest<unknown>("/inbox/batch", json("POST", { item_ids, action }));
  },
};
