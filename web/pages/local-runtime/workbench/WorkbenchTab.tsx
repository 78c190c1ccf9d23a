import type { LocalAgentSectionState } from "../useLocalAgentSection";
import type { LocalProcessSession } from "./useLocalProcessSession";
import { LocalCommandWorkbench } from "./LocalCommandWorkbench";
import { LocalSkillExecutionWorkbench } from "./LocalSkillExecutionWorkbench";
import { LocalActiveProcessesPanel } from "./LocalActiveProcessesPanel";
import { LocalMcpWorkbench } from "../mcp/LocalMcpWorkbench";
import { LocalSmitheryWorkbench } from "../mcp/LocalSmitheryWorkbench";

export function WorkbenchTab({ section, session }: { section: LocalAgentSectionState; session: LocalProcessSession }) {
  const running = section.service.running;
  return (
    <div className="space-y-4">
      <LocalSkillExecutionWorkbench daemonRunning={running} skills={section.agent.skills} session={session} />
      <LocalCommandWorkbench daemonRunning={running} session={session} />
      <LocalActiveProcessesPanel
        daemonRunning={running}
        attachedProcessId={session.processId}
        onAttachProcess={(id) => session.attachToProcess(id)}
      />
      <LocalMcpWorkbench daemonRunning={running} refreshCounter={section.mcpRefresh} />
      <LocalSmitheryWorkbench
        daemonRunning={running}
        onInstalled={() => {
          section.bumpMcpRefresh();
          void section.agent.load();
        }}
      />
    </div>
  );
}
