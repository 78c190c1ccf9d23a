import { describe, expect, it } from "vitest";
import { render, screen } from "@testing-library/react";
import { IntlProvider } from "use-intl";
import en from "@/i18n/en-US.json";
import zh from "@/i18n/zh-CN.json";
import fr from "@/i18n/fr-FR.json";
import es from "@/i18n/es-ES.json";
import { ReminderStylePicker } from "@/pages/settings/ReminderStylePicker";

// Speech input users say what they see: the button's name holds its visible text and still says
// what the button chooses.
describe("reminder style picker button", () => {
  it.each([
    ["en-US", en, "Gentle, choose a reminder style"],
    ["zh-CN", zh, "温和，选择提醒风格"],
    ["fr-FR", fr, "Doux, choisir un style de rappel"],
    ["es-ES", es, "Suave, elegir un estilo de recordatorio"],
  ])("in %s is named after the shown style", (locale, messages, name) => {
    render(
      <IntlProvider locale={locale} messages={messages}>
        <ReminderStylePicker value="gentle" disabled={false} onChange={() => undefined} />
      </IntlProvider>,
    );
    const button = screen.getByTestId("reminder-style-button");
    expect(button.getAttribute("aria-label")).toBe(name);
    expect(name.startsWith(button.textContent ?? "-")).toBe(true);
  });
});
