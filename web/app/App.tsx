import { Providers } from "./Providers";
import { AppRoutes } from "./AppRoutes";
import { ENGLISH_MESSAGES, type Catalog } from "@/locale/catalogs";
import "./styles.css";

export interface AppProps {
  /** The language the page starts in; the prerendered export is English. */
  locale?: string;
  messages?: Catalog;
}

export function App({ locale = "en-US", messages = ENGLISH_MESSAGES }: AppProps) {
  return (
    <Providers locale={locale} messages={messages}>
      <AppRoutes />
    </Providers>
  );
}
