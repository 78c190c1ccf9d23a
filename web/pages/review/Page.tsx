import { MainPageFrame } from "@/components/main-frame/MainPageFrame";
import { ReviewPage } from "./ReviewPage";

export default function Page() {
  return (
    <MainPageFrame activeKey="review" fabIds={{ mobile: "aiFabMobile", desktop: "aiFabDesktop" }}>
      <ReviewPage />
    </MainPageFrame>
  );
}
