import { InboxPage } from "./InboxPage";

// The route already sits behind the sign-in guard; the page frame carries the quick timer.
export default function Page() {
  return <InboxPage />;
}
