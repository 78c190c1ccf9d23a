// The head every exported page shares.

export const APP_TITLE = "Norvanta - Calm Pace Partner";
export const APP_DESCRIPTION =
  "Turn the things in your head into the next doable step, then recover and keep moving without shame when you get stuck or miss the plan.";
export const THEME_COLOR = "#F59E0B";
export const FONT_STYLESHEET =
  "https://fonts.googleapis.com/css2?family=Noto+Sans+SC:wght@300;400;500;700&family=Poppins:wght@300;400;500;600;700&display=swap";

export interface HeadOptions {
  title: string;
  description: string;
  noindex?: boolean;
  stylesheets: string[];
  scripts: string[];
  startupScript: string;
}

export function escapeHtml(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}

// The web fonts' host is asked early (preconnect, preload), but their style sheet is linked only
// after the inline start-up script: a style sheet before a script holds that script, and with it
// the parsing of the body and the interface's start, until its host answers (a network round trip,
// or a failed lookup when offline). The fonts swap in when they arrive.
function fontHints(stylesheet: string): string[] {
  const origin = new URL(stylesheet).origin;
  const preconnect = [origin];
  if (origin === "https://fonts.googleapis.com") preconnect.push("https://fonts.gstatic.com");
  return [
    ...preconnect.map(
      (o, i) => `<link rel="preconnect" href="${escapeHtml(o)}"${i > 0 ? ' crossorigin="anonymous"' : ""}/>`,
    ),
    `<link rel="preload" as="style" href="${escapeHtml(stylesheet)}"/>`,
  ];
}

export function buildHead(o: HeadOptions): string {
  const t = escapeHtml(o.title);
  const d = escapeHtml(o.description);
  const lines = [
    `<meta charset="utf-8"/>`,
    `<meta name="viewport" content="width=device-width, initial-scale=1, maximum-scale=1, user-scalable=0, viewport-fit=cover"/>`,
    `<meta name="viewport" content="width=device-width, initial-scale=1, maximum-scale=1, viewport-fit=cover"/>`,
    ...o.stylesheets.map((href) => `<link rel="stylesheet" href="${href}"/>`),
    ...o.scripts.map((src) => `<script type="module" crossorigin src="${src}" async></script>`),
    ...fontHints(FONT_STYLESHEET),
    `<meta name="theme-color" content="${THEME_COLOR}"/>`,
    `<title>${t}</title>`,
    `<meta name="description" content="${d}"/>`,
    ...(o.noindex ? [`<meta name="robots" content="noindex"/>`] : []),
    `<link rel="manifest" href="/manifest.webmanifest"/>`,
    `<meta name="mobile-web-app-capable" content="yes"/>`,
    `<meta name="apple-mobile-web-app-title" content="Norvanta"/>`,
    `<meta name="apple-mobile-web-app-status-bar-style" content="default"/>`,
    `<meta property="og:title" content="${t}"/>`,
    `<meta property="og:description" content="${d}"/>`,
    `<meta property="og:site_name" content="Norvanta"/>`,
    `<meta property="og:locale" content="en_US"/>`,
    `<meta property="og:image" content="/opengraph-image"/>`,
    `<meta property="og:image:type" content="image/png"/>`,
    `<meta property="og:image:width" content="1200"/>`,
    `<meta property="og:image:height" content="630"/>`,
    `<meta property="og:image:alt" content="Norvanta social card"/>`,
    `<meta name="twitter:card" content="summary_large_image"/>`,
    `<meta name="twitter:title" content="${t}"/>`,
    `<meta name="twitter:description" content="${d}"/>`,
    `<meta name="twitter:image" content="/twitter-image"/>`,
    `<meta name="twitter:image:alt" content="Norvanta social card"/>`,
    `<link rel="icon" href="/logo/favicon.ico" sizes="any"/>`,
    `<link rel="icon" type="image/png" sizes="16x16" href="/logo/favicon-16x16.png"/>`,
    `<link rel="icon" type="image/png" sizes="32x32" href="/logo/favicon-32x32.png"/>`,
    `<link rel="icon" type="image/png" sizes="192x192" href="/logo/icon-192x192.png"/>`,
    `<link rel="icon" type="image/png" sizes="512x512" href="/logo/icon-512x512.png"/>`,
    `<link rel="apple-touch-icon" sizes="180x180" href="/logo/apple-touch-icon.png"/>`,
    `<script>${o.startupScript}</script>`,
    `<link rel="stylesheet" href="${escapeHtml(FONT_STYLESHEET)}"/>`,
  ];
  return lines.join("\n");
}

export function buildDocument(head: string, body: string, prerenderedPath: string, buildId: string): string {
  return `<!DOCTYPE html>\n<html lang="en-US">\n<head>\n${head}\n</head>\n<body>\n<div id="root" data-prerendered-path="${escapeHtml(prerenderedPath)}" data-build-id="${escapeHtml(buildId)}">${body}</div>\n</body>\n</html>\n`;
}

export const WEB_MANIFEST = {
  name: APP_TITLE,
  short_name: "Norvanta",
  description: APP_DESCRIPTION,
  start_url: "/",
  display: "standalone",
  orientation: "portrait",
  background_color: "#FFF3DF",
  theme_color: THEME_COLOR,
  icons: [
    { src: "/logo/icon-192x192.png", sizes: "192x192", type: "image/png" },
    { src: "/logo/icon-512x512.png", sizes: "512x512", type: "image/png" },
    { src: "/logo/android-chrome-192x192.png", sizes: "192x192", type: "image/png", purpose: "any" },
    { src: "/logo/android-chrome-512x512.png", sizes: "512x512", type: "image/png", purpose: "any" },
  ],
};
