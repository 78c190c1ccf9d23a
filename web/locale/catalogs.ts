// Catalog loading: English is part of the main bundle; the other catalogs are separate chunks
// loaded only when chosen. A catalog that is not there yet counts as empty.

export type Catalog = Record<string, unknown>;

const english = import.meta.glob<Catalog>("../i18n/en-US.json", { eager: true, import: "default" });

export const ENGLISH_MESSAGES: Catalog = english["../i18n/en-US.json"] ?? {};
