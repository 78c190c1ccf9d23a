import { ENGLISH_MESSAGES, createTranslator } from "@/locale/catalogs";

export const LEGAL_LAST_UPDATED = "2026-04-19";

interface Section {
  title: string;
  paragraphs: string[];
}

function sectionsOf(value: unknown): Section[] {
  if (!Array.isArray(value)) return [];
  return value
    .filter((s): s is Record<string, unknown> => typeof s === "object" && s !== null)
    .map((s) => ({
      title: typeof s.title === "string" ? s.title : "",
      paragraphs: Array.isArray(s.paragraphs) ? s.paragraphs.filter((p): p is string => typeof p === "string") : [],
    }));
}

/** The privacy policy and the terms: always the English catalog's texts, whatever the locale. */
export function LegalPage({ namespace }: { namespace: "PrivacyPage" | "TermsPage" }) {
  const t = createTranslator(ENGLISH_MESSAGES, namespace);
  const sections = sectionsOf(t.raw("sections"));
  return (
    <main className="mx-auto max-w-3xl px-6 py-10 leading-relaxed">
      <button
        type="button"
        onClick={() => window.history.back()}
        className="mb-6 text-sm text-amber-700 hover:underline dark:text-amber-300"
      >
        {t("back")}
      </button>
      <p className="text-xs text-stone-500">{t("lastUpdated", { date: LEGAL_LAST_UPDATED })}</p>
      <h1 className="mt-2 text-3xl font-semibold">{t("title")}</h1>
      <p className="mt-4">{t("intro")}</p>
      <ol className="mt-8 space-y-6">
        {sections.map((section, i) => (
          <li key={i}>
            <h2 className="text-lg font-semibold">
              {i + 1}. {section.title}
            </h2>
            {section.paragraphs.map((p, j) => (
              <p key={j} className="mt-2">
                {p}
              </p>
            ))}
          </li>
        ))}
      </ol>
      <p className="mt-10 text-sm text-stone-500">{t("note")}</p>
    </main>
  );
}
