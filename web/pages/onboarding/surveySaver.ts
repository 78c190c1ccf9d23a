// Background saves of the survey. Saves go out one at a time, and while one is in flight only the
// newest answers wait for their turn, so the service never ends up with older answers than the
// page last sent.

export type SurveyPayload = {
  answers: Record<string, number | null>;
  notification_enabled: boolean;
  completed_demo: boolean;
};

export class SurveySaver {
  private inFlight: Promise<void> | undefined;
  private waiting: SurveyPayload | undefined;

  constructor(
    private readonly send: (payload: SurveyPayload) => Promise<{ id?: unknown }>,
    private readonly onSaved: (id: string) => void,
  ) {}

  /** Queues a background save; failures are ignored. */
  save(payload: SurveyPayload): void {
    this.waiting = payload;
    if (!this.inFlight) this.inFlight = this.drain();
  }

  /** Saves these answers after any earlier save; the id of this save, or undefined when it failed. */
  async saveNow(payload: SurveyPayload): Promise<string | undefined> {
    this.waiting = undefined;
    await this.inFlight;
    try {
      const reply = await this.send(payload);
      return this.takeId(reply);
    } catch (err) {
      console.error("Failed to save onboarding survey:", err);
      return undefined;
    }
  }

  private takeId(reply: { id?: unknown } | undefined): string | undefined {
    const id = reply && typeof reply.id === "string" && reply.id ? reply.id : undefined;
    if (id) this.onSaved(id);
    return id;
  }

  private async drain(): Promise<void> {
    while (this.waiting) {
      const payload = this.waiting;
      this.waiting = undefined;
      try {
        this.takeId(await this.send(payload));
      } catch {
        // A background save that fails is dropped; the next answer sends all answers again.
      }
    }
    this.inFlight = undefined;
  }
}
