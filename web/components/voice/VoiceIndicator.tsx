// Drawn around the microphone button while recording: bright while speech is heard.
import clsx from "clsx";

export function VoiceIndicator({ active }: { active: boolean }) {
  return (
    <span
      aria-hidden="true"
      data-testid="voice-indicator"
      data-active={active ? "true" : "false"}
      className={clsx(
        "pointer-events-none absolute -inset-1 rounded-full border-2 transition-opacity",
        active ? "border-amber-500 opacity-100 shadow-[0_0_10px_rgba(245,158,11,0.6)]" : "border-amber-400 opacity-40",
      )}
    >
      <span className="absolute inset-[-2px] rounded-full border-2 border-transparent border-t-amber-600 animate-[spin_1.8s_linear_infinite] motion-reduce:animate-none" />
    </span>
  );
}
