// The bounded output preview of a process session.
import { LOCAL_PROCESS_MAX_PREVIEW_CHARS } from "./localProcess";

export interface Preview {
  text: string;
  hidden: number;
}

export function appendPreview(preview: Preview, addition: string, max = LOCAL_PROCESS_MAX_PREVIEW_CHARS): Preview {
  if (!addition) return preview;
  const joined = preview.text + addition;
  if (joined.length <= max) return { text: joined, hidden: preview.hidden };
  const dropped = joined.length - max;
  return { text: joined.slice(dropped), hidden: preview.hidden + dropped };
}
