// Typing into the Today text view's editor as a person does, over the debugging port. Use:
//   ASSERT_TRUE(click_line_end(program, "Call the dentist"));
//   press_enter(program);
//   type_text(program, "Book the venue");
//   program.evaluate(kEditorText);   // the editor's lines, header lines as "# " and their label
#pragma once

#include <string>

#include "harness.h"

namespace e2e {

// The editor's lines as text (header lines show as "# " and their label).
inline constexpr const char* kEditorText =
    "[...document.querySelectorAll('.cm-line')].map(l => l.textContent).join('\\n')";

// The view's save state ("idle", "dirty", "saving", "saved", "retryable_error", "conflicted").
inline constexpr const char* kSaveState =
    "document.querySelector('[data-testid=checklist-text-mode]')?.dataset.saveState";

// Clicks into the editor line that contains `needle` and moves the caret to its end.
bool click_line_end(Program& program, const std::string& needle);

void press_enter(Program& program);

// A press and release of `key` (its DOM key name and Windows key code) with `modifiers`.
void press_key(Program& program, const std::string& key, int code, int modifiers = 0);

void type_text(Program& program, const std::string& text);

}  // namespace e2e
