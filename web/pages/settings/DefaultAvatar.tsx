// The picture of an account without one of its own, drawn here from the shown name: nothing about
// the person leaves the program to draw it.
const PALETTE = ["#f59e0b", "#f97316", "#10b981", "#0ea5e9", "#8b5cf6", "#ec4899", "#14b8a6", "#6366f1"];

function colourOf(name: string): string {
  let hash = 0;
  for (const ch of name) hash = (hash * 31 + ch.codePointAt(0)!) >>> 0;
  return PALETTE[hash % PALETTE.length];
}

export function initialOf(name: string): string {
  const first = Array.from(name.trim())[0];
  return first ? first.toUpperCase() : "?";
}

export function DefaultAvatar({ name, size = 64 }: { name: string; size?: number }) {
  return (
    <svg width={size} height={size} viewBox="0 0 64 64" role="img" aria-label={name} data-testid="default-avatar">
      <circle cx="32" cy="32" r="32" fill={colourOf(name)} />
      <text
        x="32"
        y="33"
        textAnchor="middle"
        dominantBaseline="central"
        fontSize="28"
        fontWeight="600"
        fill="#fff"
        fontFamily="system-ui, sans-serif"
      >
        {initialOf(name)}
      </text>
    </svg>
  );
}
