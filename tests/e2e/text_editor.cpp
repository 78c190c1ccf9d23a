#include "text_editor.h"

#include "page_driver.h"

namespace e2e {

bool click_line_end(Program& program, const std::string& needle) {
    auto rect = program.evaluate(
        "(() => { const line = [...document.querySelectorAll('.cm-line')].find(l => l.textContent.includes(" +
        js_string(needle) +
        "));"
        " if (!line) return null; const r = line.getBoundingClientRect(); return [r.left + 40, r.top + r.height / 2]; "
        "})()");
    if (!rect || !rect->is_array()) return false;
    for (const char* type : {"mousePressed", "mouseReleased"})
        program.devtools(
            "Input.dispatchMouseEvent",
            Json{{"type", type}, {"x", (*rect)[0]}, {"y", (*rect)[1]}, {"button", "left"}, {"clickCount", 1}});
    pause(150);
    for (const char* type : {"rawKeyDown", "keyUp"})
        program.devtools("Input.dispatchKeyEvent",
                         Json{{"type", type}, {"key", "End"}, {"code", "End"}, {"windowsVirtualKeyCode", 35}});
    return true;
}

void press_enter(Program& program) {
    for (const char* type : {"rawKeyDown", "char", "keyUp"}) {
        Json event = {{"type", type}, {"key", "Enter"}, {"code", "Enter"}, {"windowsVirtualKeyCode", 13}};
        if (std::string(type) == "char") event["text"] = "\r";
        program.devtools("Input.dispatchKeyEvent", event);
    }
}

void press_key(Program& program, const std::string& key, int code, int modifiers) {
    for (const char* type : {"rawKeyDown", "keyUp"})
        program.devtools("Input.dispatchKeyEvent", Json{{"type", type},
                                                        {"key", key},
                                                        {"code", key},
                                                        {"windowsVirtualKeyCode", code},
                                                        {"modifiers", modifiers}});
}

void type_text(Program& program, const std::string& text) {
    program.devtools("Input.insertText", Json{{"text", text}});
}

}  // namespace e2e
