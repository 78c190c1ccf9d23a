import { APP_DESCRIPTION, APP_TITLE } from "./head";
import { ENGLISH_MESSAGES } from "@/locale/catalogs";

export interface HeadMeta {
  title: string;
  description: string;
  noindex?: boolean;
}

function text(ns: string, key: string): string | undefined {
  const space = ENGLISH_MESSAGES[ns] as Record<string, unknown> | undefined;
  const meta = space?.metadata as Record<string, unknown> | undefined;
  const value = meta?.[key];
  return typeof value === "string" && value ? value : undefined;
}

function legalMeta(ns: string, fallbackTitle: string): HeadMeta {
  const title = text(ns, "title") ?? fallbackTitle;
  return {
    title: /norvanta/i.test(title) ? title : `${title} | Norvanta`,
    description: text(ns, "description") ?? APP_DESCRIPTION,
  };
}

/** Title and description of an exported page's head. */
export function headMetaFor(key: string): HeadMeta {
  if (key === "privacy") return legalMeta("PrivacyPage", "Privacy Policy");
  if (key === "terms") return legalMeta("TermsPage", "Terms of Service");
  if (key === "notFound")
    return { title: "404: This page could not be found.", description: APP_DESCRIPTION, noindex: true };
  return { title: APP_TITLE, description: APP_DESCRIPTION };
}
