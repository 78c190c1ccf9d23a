// Runs a job one at a time: a trigger while a run is going asks for exactly one more run after it,
// however many triggers arrive meanwhile. Runs never overlap, so an older snapshot cannot land after
// a newer one.
export function singleFlight(job: () => Promise<void>): () => Promise<void> {
  let running: Promise<void> | null = null;
  let again = false;
  const loop = async () => {
    do {
      again = false;
      try {
        await job();
      } catch {
        // the job logs its own failures
      }
    } while (again);
    running = null;
  };
  return () => {
    if (running) {
      again = true;
      return running;
    }
    running = loop();
    return running;
  };
}
