import { LegalPage } from "@/components/legal/LegalPage";

export default function TermsPage() {
  return <LegalPage namespace="TermsPage" />;
}
