#include "text_editor.h"

#include "page_driver.h"

namespace e2e {

bool click_line_end(Program& program, const std::string& needle) {
    auto line = still_box(program, "[...document.querySelectorAll('.cm-line')].find(l => l.textContent.includes(" +
                                       js_string(needle) + "))");
    if (!line) return false;
    for (const char* type : {"mousePressed", "mouseReleased"})
        program.devtools(
            "Input.dispatchMouseEvent",
            Json{{"type", type}, {"x", line->x + 40}, {"y", line->centre_y()}, {"button", "left"}, {"clickCount", 1}});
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
