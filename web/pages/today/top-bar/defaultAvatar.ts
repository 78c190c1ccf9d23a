// The built-in avatar: a person's outline on a warm background, drawn here so that no name or
// address leaves the machine for it.
const SVG = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64"><defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#fde68a"/><stop offset="1" stop-color="#f59e0b"/></linearGradient></defs><rect width="64" height="64" rx="32" fill="url(#g)"/><circle cx="32" cy="25" r="11" fill="#fffbeb"/><path d="M12 56c2.5-11 10.6-17 20-17s17.5 6 20 17" fill="#fffbeb"/></svg>`;

export const DEFAULT_AVATAR_URL = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(SVG)}`;
