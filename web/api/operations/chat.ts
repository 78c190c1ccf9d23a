import { apiRequest, jsonBody } from "../client";
import { Query, seg } from "../paths";
import { streamSystem2Events, streamTurn, streamTurnReplay } from "../sse/streams";
import type { ChatContext, ChatMessage, ChatTurn, UploadAttachment } from "@/model/types";

const json = (method: string, body?: unknown) => ({ method, body: body === undefined ? undefined : jsonBody(body) });

export const chatApi = {
  createTurn(body: { message: string; context?: ChatContext; attachments?: UploadAttachment[] }) {
    const payload: Record<string, unknown> = { message: body.message };
    if (body.context !== undefined) payload.context = body.context;
    if (body.attachments !== undefined) payload.attachments = body.attachments;
    return apiRequest<{ turn_id: string; assistant_message_id: string; user_message_id: string; status: string }>(
      "/chat/turns",
      json("POST", payload),
    );
  },
  getTurn(turnId: string) {
    return apiRequest<ChatTurn>(`/chat/turns/${seg(turnId)}`);
  },
  getHistory(opts: { limit?: number; before_id?: string } = {}) {
    const q = new Query().given("limit", opts.limit).given("before_id", opts.before_id);
    return apiRequest<{ messages: ChatMessage[]; has_more: boolean; chat_id?: string }>(`/chat/history${q}`);
  },
  async clearHistory() {
    await apiRequest("/chat/history", json("DELETE"));
  },
  streamTurn,
  streamTurnReplay,
  // Offered by the service; no page calls it.
  send(fields: Record<string, unknown>) {
    return apiRequest<unknown>("/chat", json("POST", { ...fields, stream: false }));
  },
};

export const system2TaskApi = {
  get(taskId: string, opts: { include_variables?: boolean } = {}) {
    const q = new Query().given("include_variables", opts.include_variables ? "true" : undefined);
    return apiRequest<Record<string, unknown>>(`/system2/tasks/${seg(taskId)}${q}`);
  },
  streamEvents: streamSystem2Events,
};
