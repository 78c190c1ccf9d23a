import { Providers } from "./Providers";
import { AppRoutes } from "./AppRoutes";
import { ENGLISH_MESSAGES } from "@/locale/catalogs";
import "./styles.css";

export function App() {
  return (
    <Providers locale="en-US" messages={ENGLISH_MESSAGES}>
      <AppRoutes />
    </Providers>
  );
}
