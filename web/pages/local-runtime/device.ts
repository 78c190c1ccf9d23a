// This machine as a device of the account: the name it goes by until it has one, and whether it is paired.
import type { LocalAgentStatus } from "@/native/localAgentTypes";

export const DEFAULT_DEVICE_NAME = "This Norvanta Device";

export function defaultDeviceName(status: LocalAgentStatus | null | undefined): string {
  const platform = status?.platform?.trim();
  return platform ? `This ${platform} Device` : DEFAULT_DEVICE_NAME;
}

export function isPaired(status: LocalAgentStatus | null | undefined): boolean {
  return Boolean(status?.device?.configured && status.device.deviceId?.trim());
}
