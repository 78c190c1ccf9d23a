// Assistant text as markdown: tables, strikethrough, task lists, autolinks, footnotes, hard line
// breaks; raw HTML shown as text and addresses kept only on the allow-list.
import ReactMarkdown, { type Components } from "react-markdown";
import remarkGfm from "remark-gfm";
import remarkBreaks from "remark-breaks";
import { handleExternalLinkClick } from "./openLink";
import { remarkHtmlAsText, safeMarkdownUrl } from "./markdownSafety";

const components: Components = {
  a({ href, children, node: _node, ...rest }) {
    if (!href) return <span className="text-amber-700 underline decoration-dotted">{children}</span>;
    const internal = href.startsWith("#");
    return (
      <a
        {...rest}
        href={href}
        {...(internal ? {} : { target: "_blank", rel: "noopener noreferrer", onClick: handleExternalLinkClick })}
        className="text-amber-700 underline dark:text-amber-400"
      >
        {children}
      </a>
    );
  },
  img({ src, alt, node: _node }) {
    if (!src || typeof src !== "string") return <span>{alt ?? ""}</span>;
    return <img src={src} alt={alt ?? ""} className="max-w-full rounded" />;
  },
  table({ children, node: _node }) {
    return (
      <div className="my-2 overflow-x-auto">
        <table className="min-w-full border-collapse text-sm">{children}</table>
      </div>
    );
  },
};

export default function Markdown({ text }: { text: string }) {
  return (
    <div className="chat-markdown break-words text-sm leading-6 [&_code]:rounded [&_code]:bg-stone-100 [&_code]:px-1 [&_li]:ml-5 [&_ol]:list-decimal [&_p+p]:mt-2 [&_pre]:overflow-x-auto [&_pre]:rounded [&_pre]:bg-stone-100 [&_pre]:p-2 [&_td]:border [&_td]:px-2 [&_th]:border [&_th]:px-2 [&_ul]:list-disc dark:[&_code]:bg-stone-700 dark:[&_pre]:bg-stone-700">
      <ReactMarkdown
        remarkPlugins={[remarkGfm, remarkBreaks, remarkHtmlAsText]}
        urlTransform={safeMarkdownUrl}
        components={components}
      >
        {text}
      </ReactMarkdown>
    </div>
  );
}
