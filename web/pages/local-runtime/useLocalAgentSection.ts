// The local-runtime tab's state, one hook per job: loading, the one action at a time, the agent
// service, this device's pairing, the capability choice, and skills with their Python.
import { useState } from "react";
import { useAgentService } from "./useAgentService";
import { useAgentStatus } from "./useAgentStatus";
import { useBusyAction } from "./useBusyAction";
import { useCapabilityChoice } from "./useCapabilityChoice";
import { useDevicePairing } from "./useDevicePairing";
import { useSkillActions } from "./useSkillActions";

export function useLocalAgentSection({
  onPaired,
  onServiceStopping,
}: {
  onPaired?: () => void;
  onServiceStopping?: () => void;
}) {
  const actions = useBusyAction();
  const agent = useAgentStatus({
    // A load fills the editable fields of the hooks below; it runs only after this render is done.
    onLoaded: (found) => {
      device.setName(found.deviceName);
      capabilities.adopt(found.profile, found.packs);
    },
  });
  const service = useAgentService({ agent, actions, onServiceStopping });
  const device = useDevicePairing({ agent, actions, onPaired });
  const capabilities = useCapabilityChoice({ agent, actions });
  const skillActions = useSkillActions({ agent, actions });
  // Counts installs of tool servers, so their list reloads.
  const [mcpRefresh, setMcpRefresh] = useState(0);

  return {
    agent,
    busy: actions.busy,
    service,
    device,
    capabilities,
    skillActions,
    mcpRefresh,
    bumpMcpRefresh: () => setMcpRefresh((n) => n + 1),
  };
}

export type LocalAgentSectionState = ReturnType<typeof useLocalAgentSection>;
