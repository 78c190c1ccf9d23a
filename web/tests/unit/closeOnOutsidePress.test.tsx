import { fireEvent, render } from "@testing-library/react";
import { useRef } from "react";
import { describe, expect, it, vi } from "vitest";
import { useCloseOnOutsidePress } from "@/components/popover/useCloseOnOutsidePress";

function Popover({ open, close }: { open: boolean; close: () => void }) {
  const root = useRef<HTMLDivElement>(null);
  useCloseOnOutsidePress(open, root, close);
  return (
    <div>
      <div ref={root} data-testid="root">
        <button type="button">inside</button>
      </div>
      <button type="button">outside</button>
    </div>
  );
}

describe("useCloseOnOutsidePress", () => {
  it("closes an open pop-over on a press outside it only", () => {
    const close = vi.fn();
    const { getByText, rerender } = render(<Popover open close={close} />);
    fireEvent.mouseDown(getByText("inside"));
    expect(close).not.toHaveBeenCalled();
    fireEvent.mouseDown(getByText("outside"));
    expect(close).toHaveBeenCalledTimes(1);

    rerender(<Popover open={false} close={close} />);
    fireEvent.mouseDown(getByText("outside"));
    expect(close).toHaveBeenCalledTimes(1);
  });
});
