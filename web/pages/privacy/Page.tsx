import { LegalPage } from "../legal/LegalPage";

export default function PrivacyPage() {
  return <LegalPage namespace="PrivacyPage" />;
}
