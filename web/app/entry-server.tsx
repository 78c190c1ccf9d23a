import { StrictMode } from "react";
import { prerenderToNodeStream } from "react-dom/static";
import { StaticRouter } from "react-router";
import { App } from "./App";

export { ROUTES, exportFileFor } from "./routeTable";
export { ENGLISH_MESSAGES } from "@/locale/catalogs";

async function streamToString(stream: NodeJS.ReadableStream): Promise<string> {
  const chunks: Buffer[] = [];
  for await (const chunk of stream) chunks.push(Buffer.from(chunk as Buffer));
  return Buffer.concat(chunks).toString("utf8");
}

/** Renders the page for one address to HTML, waiting for its lazily loaded modules. */
export async function renderPage(location: string): Promise<string> {
  const { prelude } = await prerenderToNodeStream(
    <StrictMode>
      <StaticRouter location={location}>
        <App />
      </StaticRouter>
    </StrictMode>,
  );
  return streamToString(prelude);
}

export { buildHead, buildDocument, WEB_MANIFEST } from "./head";
export { STARTUP_SCRIPT } from "./startupScript";
export { headMetaFor } from "./headMeta";
