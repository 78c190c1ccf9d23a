// The markdown renderer loads with the first message that needs it.
import { lazy, Suspense } from "react";

const Markdown = lazy(() => import("./Markdown"));

export function LazyMarkdown({ text }: { text: string }) {
  return (
    <Suspense fallback={<div className="whitespace-pre-wrap break-words text-sm leading-6">{text}</div>}>
      <Markdown text={text} />
    </Suspense>
  );
}
