import { vi } from "vitest";

// A stand-in for the cloud client's companion operations; tests mock "@/api" with it.
export const companionApi = {
  getActiveSession: vi.fn(),
  getLinkedMessages: vi.fn(),
  startSession: vi.fn(),
  updateSession: vi.fn(),
  appendEvent: vi.fn(),
  endSession: vi.fn(),
  linkMessage: vi.fn(),
  getWebSocketUrl: () => "ws://127.0.0.1:5066/api/v1/companion/ws",
};
