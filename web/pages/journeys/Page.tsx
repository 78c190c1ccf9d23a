import { useParams } from "react-router";
import { MainPageFrame } from "@/components/main-frame/MainPageFrame";
import { JourneyDetailView } from "./JourneyDetailView";

export default function Page() {
  const { id = "" } = useParams();
  return (
    <MainPageFrame activeKey="inbox" fabIds={{ mobile: "journeyAiFabMobile", desktop: "journeyAiFabDesktop" }}>
      <JourneyDetailView key={id} journeyId={id} />
    </MainPageFrame>
  );
}
