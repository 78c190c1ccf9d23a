// What the chat's markdown may link to, and raw HTML turned into plain text.
const ALLOWED_SCHEMES = /^(https?|ircs?|mailto|xmpp)$/i;

/** Keeps relative addresses and those with an allowed scheme; anything else becomes "". */
export function safeMarkdownUrl(url: string): string {
  const colon = url.indexOf(":");
  const questionMark = url.indexOf("?");
  const numberSign = url.indexOf("#");
  const slash = url.indexOf("/");
  if (
    colon < 0 ||
    (slash > -1 && colon > slash) ||
    (questionMark > -1 && colon > questionMark) ||
    (numberSign > -1 && colon > numberSign)
  ) {
    return url;
  }
  return ALLOWED_SCHEMES.test(url.slice(0, colon)) ? url : "";
}

interface MdNode {
  type: string;
  value?: string;
  children?: MdNode[];
}

/** A remark plugin: raw HTML in the text stays visible as the text it is. */
export function remarkHtmlAsText() {
  const walk = (node: MdNode) => {
    if (node.type === "html") node.type = "text";
    node.children?.forEach(walk);
  };
  return (tree: MdNode) => walk(tree);
}
