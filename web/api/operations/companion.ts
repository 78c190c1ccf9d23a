import { API_BASE_URL } from "../config";
import { apiRequest, jsonBody } from "../client";
import { seg } from "../paths";
import type {
  ChatMessage,
  CompanionEvent,
  CompanionMessageLink,
  CompanionSession,
  CompanionSummary,
} from "@/model/types";

const json = (method: string, body?: unknown) => ({ method, body: body === undefined ? undefined : jsonBody(body) });

export interface SessionQueryOptions {
  includeAll?: boolean;
  eventLimit?: number;
  summaryLimit?: number;
  messageLinkLimit?: number;
  eventCursor?: string;
  summaryCursor?: string;
  messageLinkCursor?: string;
}

export function sessionQuery(o: SessionQueryOptions = {}): string {
  const p = new URLSearchParams();
  if (o.includeAll) p.append("include_all", "true");
  if (typeof o.eventLimit === "number") p.append("event_limit", String(o.eventLimit));
  if (typeof o.summaryLimit === "number") p.append("summary_limit", String(o.summaryLimit));
  if (typeof o.messageLinkLimit === "number") p.append("message_link_limit", String(o.messageLinkLimit));
  if (o.eventCursor) p.append("event_cursor", o.eventCursor);
  if (o.summaryCursor) p.append("summary_cursor", o.summaryCursor);
  if (o.messageLinkCursor) p.append("message_link_cursor", o.messageLinkCursor);
  const text = p.toString();
  return text ? `?${text}` : "";
}

export function companionWebSocketUrl(base: string): string {
  const origin = base.startsWith("https://") ? `wss:${base.slice("https:".length)}` : base.replace(/^http:/, "ws:");
  return `${origin}/api/v1/companion/ws`;
}

export interface LinkedMessagesReply {
  events: CompanionEvent[];
  summaries: CompanionSummary[];
  message_links: CompanionMessageLink[];
  linked_messages?: ChatMessage[];
  stats?: { total_frame_count?: number; [k: string]: unknown };
}

export const companionApi = {
  getWebSocketUrl(): string {
    return companionWebSocketUrl(API_BASE_URL);
  },
  startSession(body: { mode: string; source_page: string; related_task_id?: string }) {
    return apiRequest<CompanionSession>("/companion/sessions", json("POST", body));
  },
  getActiveSession() {
    return apiRequest<CompanionSession | null>("/companion/sessions/active");
  },
  async updateSession(id: string, body: { mode: string }) {
    await apiRequest(`/companion/sessions/${seg(id)}`, json("PATCH", body));
  },
  async endSession(
    id: string,
    body: { summary_content?: string; summary_payload_json?: Record<string, unknown> } = {},
  ) {
    await apiRequest(`/companion/sessions/${seg(id)}/end`, json("POST", body));
  },
  async appendEvent(
    id: string,
    body: { event_type: string; source: string; content: string; payload_json?: Record<string, unknown> },
  ) {
    await apiRequest(`/companion/sessions/${seg(id)}/events`, json("POST", body));
  },
  linkMessage(id: string, body: { chat_message_id: string; relation_type: "context" | "followup" }) {
    return apiRequest<CompanionMessageLink>(`/companion/sessions/${seg(id)}/message-links`, json("POST", body));
  },
  getLinkedMessages(id: string, options: SessionQueryOptions = {}) {
    return apiRequest<LinkedMessagesReply>(`/companion/sessions/${seg(id)}/linked-messages${sessionQuery(options)}`);
  },
  // Offered by the service; no page calls these.
  createSummary(id: string, body: Record<string, unknown>) {
    return apiRequest<unknown>(`/companion/sessions/${seg(id)}/summaries`, json("POST", body));
  },
  getSession(id: string, options: SessionQueryOptions = {}) {
    return apiRequest<unknown>(`/companion/sessions/${seg(id)}${sessionQuery(options)}`);
  },
  getHistory(id: string, options: SessionQueryOptions = {}) {
    return apiRequest<unknown>(`/companion/sessions/${seg(id)}/history${sessionQuery(options)}`);
  },
};
