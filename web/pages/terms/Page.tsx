import { LegalPage } from "../legal/LegalPage";

export default function TermsPage() {
  return <LegalPage namespace="TermsPage" />;
}
