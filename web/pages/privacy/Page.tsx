import { LegalPage } from "@/components/legal/LegalPage";

export default function PrivacyPage() {
  return <LegalPage namespace="PrivacyPage" />;
}
