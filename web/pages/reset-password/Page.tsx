import { PlaceholderPage } from "@/app/PlaceholderPage";

export default function Page() {
  return <PlaceholderPage pageKey="resetPassword" />;
}
