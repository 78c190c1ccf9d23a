import { describe, expect, it } from "vitest";
import {
  canChangePreference,
  canResetBackground,
  fieldsOf,
  isDeleteKeyword,
  isImageFile,
  personalizationChanged,
  personalizationPayload,
  shownName,
  shownReminderStyle,
  shownSyncStatus,
  uploadedPath,
} from "@/pages/settings/settingsRules";
import { initialOf } from "@/pages/settings/DefaultAvatar";

describe("settings preference rules", () => {
  it.each([
    ["gentle", "gentle"],
    ["guardrail", "guardrail"],
    ["loud", "standard"],
    [undefined, "standard"],
  ])("reminder style %j shows as %s", (stored, shown) => expect(shownReminderStyle(stored)).toBe(shown));

  it.each([
    [true, false, true],
    [true, true, false],
    [false, false, false],
  ])("loaded %s, updating %s: a change may start: %s", (loaded, updating, may) =>
    expect(canChangePreference(loaded, updating)).toBe(may),
  );

  it.each([
    [undefined, "synced"],
    ["syncing", "syncing"],
    ["offline", "offline"],
    ["broken", "error"],
  ])("sync status %j shows as %s", (value, shown) => expect(shownSyncStatus(value)).toBe(shown));

  it.each([
    ["  Ada ", "ada@example.com", "Ada"],
    ["", "ada@example.com", "ada"],
    [null, null, undefined],
  ])("name %j with email %j shows %j", (name, email, shown) => expect(shownName(name, email)).toBe(shown));

  it.each([
    ["delete", true],
    ["  DELETE ", true],
    ["delet", false],
    ["", false],
  ])("keyword %j confirms: %s", (typed, ok) => expect(isDeleteKeyword(typed, "delete")).toBe(ok));

  it("refuses files that are not images and reads the uploaded path", () => {
    expect(isImageFile({ type: "application/pdf" })).toBe(false);
    expect(isImageFile({ type: "image/png" })).toBe(true);
    expect(uploadedPath({ file_path: "u/1.png", path: "x" })).toBe("u/1.png");
    expect(uploadedPath({ path: "u/2.png" })).toBe("u/2.png");
    expect(() => uploadedPath({})).toThrow("upload_missing_file_path");
  });

  it("draws the default avatar's initial locally", () => {
    expect(initialOf("ada")).toBe("A");
    expect(initialOf("  澄序")).toBe("澄");
    expect(initialOf("")).toBe("?");
  });
});

describe("assistant setup changes", () => {
  const record = {
    assistant_name: "Sunny",
    assistant_personality: null,
    action_tendency: null,
    preferred_user_address: "Ada",
    user_background: "bg",
  };

  it("sees no change in the record as loaded, and a change when a field differs", () => {
    const fields = fieldsOf(record);
    expect(personalizationChanged(fields, record)).toBe(false);
    expect(personalizationChanged({ ...fields, name: " Sunny " }, record)).toBe(false);
    expect(personalizationChanged({ ...fields, tendency: "proactive" }, record)).toBe(true);
    expect(personalizationChanged({ ...fields, background: "bg2" }, record)).toBe(true);
  });

  it("sends an emptied name as null", () => {
    expect(personalizationPayload({ ...fieldsOf(record), name: "   " })).toEqual({
      assistant_name: null,
      assistant_personality: null,
      action_tendency: "balanced",
      preferred_user_address: "Ada",
      user_background: "bg",
    });
  });

  it.each([
    ["compiled", "mine", true],
    ["compiled", " compiled ", false],
    ["  ", "x", false],
    [null, "", false],
  ])("compiled %j with field %j can reset: %s", (compiled, field, may) =>
    expect(canResetBackground(compiled, field)).toBe(may),
  );
});
