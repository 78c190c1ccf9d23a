// One reading at a time of data that only needs to be fresh. A call while a reading runs starts
// none of its own: one more reading follows the running one, however many calls came meanwhile, and
// every caller waits for it. So each reading is shown, and presses faster than the readings take
// (a Refresh button held busy, a list refreshed after each decision) cannot keep any from landing.
export function singleFlight(read: () => Promise<void>): () => Promise<void> {
  let running: Promise<void> | null = null;
  let followUp: Promise<void> | null = null;
  return () => {
    if (!running) {
      running = read().finally(() => {
        running = null;
      });
      return running;
    }
    followUp ??= running
      .catch(() => undefined)
      .then(() => {
        followUp = null;
        running = read().finally(() => {
          running = null;
        });
        return running;
      });
    return followUp;
  };
}
