import { describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen, within } from "@testing-library/react";
import { IntlProvider } from "use-intl";
import { ENGLISH_MESSAGES } from "@/locale/catalogs";
import type { DeviceRun, PairedDevice } from "@/model/types";
import { DeviceManagementSection } from "@/pages/local-runtime/devices/DeviceManagementSection";
import type { LocalRuntimeMonitor } from "@/pages/local-runtime/devices/useLocalRuntimeMonitor";

const device: PairedDevice = { id: "d1", name: "Desk", status: "online", last_seen_at: null };

function run(id: string, status: DeviceRun["status"], extra: Partial<DeviceRun> = {}): DeviceRun {
  return {
    id,
    run_type: "command",
    status,
    created_at: "2026-03-01T10:00:00Z",
    started_at: null,
    completed_at: null,
    request_payload: {},
    response_payload: {},
    ...extra,
  };
}

const runs = [
  run("r1", "approval_required", {
    response_payload: { approval: { kind: "read_file", summary: "Read the notes", details: null } },
    stderr: "waiting stderr",
  }),
  run("r2", "failed", { error_message: "exit 2", stderr: "boom on stderr" }),
];

function renderSection(opts: { monitor?: Partial<LocalRuntimeMonitor>; busyRunApprovalId?: string | null } = {}) {
  const onResolveRunApproval = vi.fn(() => Promise.resolve());
  render(
    <IntlProvider locale="en-US" messages={ENGLISH_MESSAGES} timeZone="UTC">
      <DeviceManagementSection
        devices={[device]}
        deviceRunsById={{ d1: runs }}
        localMonitor={(opts.monitor as LocalRuntimeMonitor) ?? null}
        onRename={() => Promise.resolve()}
        onDelete={() => Promise.resolve()}
        onLoadRuns={() => Promise.resolve()}
        onResolveRunApproval={onResolveRunApproval}
        onResolveLocalApproval={() => Promise.resolve()}
        onRefresh={() => undefined}
        isRefreshing={false}
        loadingRunsDeviceId={null}
        busyRunApprovalId={opts.busyRunApprovalId ?? null}
      />
    </IntlProvider>,
  );
  fireEvent.click(screen.getByRole("button", { name: "Approvals and runs" }));
  return { onResolveRunApproval };
}

describe("device management: runs the server recorded", () => {
  it("on a paired device: waiting runs can be answered, recent runs show their output errors", () => {
    const { onResolveRunApproval } = renderSection();
    const waiting = screen.getByTestId("server-approval");
    expect(waiting.textContent).toContain("Read the notes");
    expect(waiting.textContent).not.toContain("waiting stderr");
    fireEvent.click(within(waiting).getByRole("button", { name: "Approve and run" }));
    fireEvent.click(within(waiting).getByRole("button", { name: "Deny" }));
    expect(onResolveRunApproval.mock.calls).toEqual([
      ["d1", "r1", "approve"],
      ["d1", "r1", "deny"],
    ]);

    const [first, second] = screen.getAllByTestId("server-run");
    expect(within(first).queryByRole("button")).toBeNull();
    expect(first.textContent).toContain("Waiting for approval");
    expect(second.textContent).toContain("Failed");
    expect(second.textContent).toContain("exit 2");
    expect(second.textContent).toContain("boom on stderr");
  });

  it("on this computer: server runs carry the approval kind and their buttons, without output", () => {
    const monitor: Partial<LocalRuntimeMonitor> = {
      deviceId: "d1",
      loading: false,
      loadError: "",
      warning: "",
      approvals: [],
      runHistory: [],
      busyApprovalId: null,
    };
    renderSection({ monitor, busyRunApprovalId: "r1" });
    expect(screen.queryByTestId("server-approval")).toBeNull();
    const [first, second] = screen.getAllByTestId("server-run");
    expect(first.textContent).toContain("Read file");
    const sending = within(first).getByRole("button", { name: "Sending..." }) as HTMLButtonElement;
    expect(sending.disabled).toBe(true);
    expect(within(second).queryByRole("button")).toBeNull();
    expect(second.textContent).toContain("exit 2");
    expect(second.textContent).not.toContain("boom on stderr");
  });
});
