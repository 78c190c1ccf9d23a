// The prompt the starter hero sends to the assistant with what the user typed.

export function starterTaskCount(
  today: { total?: number | null; tasks?: readonly unknown[] | null } | null | undefined,
): number {
  return today?.total ?? today?.tasks?.length ?? 0;
}

export function buildStarterPrompt(t: (key: string) => string, count: number, userText: string): string {
  const lines = [
    count >= 3 ? t("opening.many") : count > 0 ? t("opening.some") : t("opening.none"),
    t("intro"),
    userText.trim(),
    t("instructionsTitle"),
    t("step1"),
    t("step2"),
    count > 0 ? t("step3WithExisting") : t("step3WithoutExisting"),
    t("step4"),
    t("step5"),
  ];
  return lines.filter((line) => line !== "").join("\n");
}
