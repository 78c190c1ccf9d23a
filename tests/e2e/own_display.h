// A display of the test's own (a private Xvfb) on which the program's window gets input as a
// person gives it: through the X server (XTEST), so the program sees the window system's own
// mouse and key events. Input sent through the engine's debugging port reaches the page but never
// the program's window, and so is not a person's action for the program. A display of its own
// also keeps the window clear of the other tests' windows, which could lie on top. Use:
//   class MyTest : public InWindow { protected: OwnDisplay display_; };
//   ASSERT_TRUE(display_.ok());
//   ASSERT_TRUE(launch({{}, {display_.env_entry()}}));
//   ASSERT_TRUE(display_.click(program(), "#open"));
//   ASSERT_TRUE(display_.close_window());                    // the window manager's close button
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>

#include "harness.h"

namespace e2e {

class OwnDisplay {
public:
    OwnDisplay();
    ~OwnDisplay();
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

    // The server runs and answers.
    bool ok() const { return display_ != nullptr; }
    // The program's DISPLAY.
    std::pair<std::string, std::string> env_entry() const { return {"DISPLAY", name_}; }

    // A press and release of the left mouse button at the element's centre in the program's
    // window; false when there is no such element or no window.
    bool click(Program& program, const std::string& selector);
    // Moves the pointer to the element's centre in the program's window; false when there is no
    // such element or no window.
    bool point_at(Program& program, const std::string& selector);
    // A press and release of the left mouse button where the pointer is. Presses made closer in
    // time than the window system's double-click interval make a double or triple click.
    bool press();
    // A press and release of the Enter key, to whatever has the focus.
    bool press_enter();
    // Asks the program's window to close as a window manager does when a person presses its close
    // button: the WM_DELETE_WINDOW message of the window's protocols. False when there is no window
    // or it does not take that message.
    bool close_window();
    // Gives the program's window the keyboard, as a window manager does when a person clicks into
    // it (there is none on this display); false when there is no window.
    bool focus_window();
    // Takes the keyboard from every window, as when a person goes to another program.
    bool unfocus_window();
    // Answers the question the program asks in a window of its own over the main one (a confirm:
    // its default button is the yes) as a person does with a fresh press of Enter in it; false
    // when no such window shows.
    bool answer_question();
    // A press and release of the key with the X keysym `keysym` (XK_Shift_L...), to whatever has
    // the focus; false when the display's keyboard has no such key.
    bool press_key(unsigned long keysym);
    // Types printable ASCII `text` key by key (with Shift where the character needs it), to whatever
    // has the focus; false when the keyboard has no key for a character.
    bool type(const std::string& text);
    // The key held down for `ms` milliseconds with the X server's autorepeat on (a repeat every
    // 30 ms after 250 ms), then released: a person resting a finger on it.
    bool hold_key(unsigned long keysym, int ms);

    // Ends the server at once, as a display goes away under its programs (the X server ended, a
    // remote display's connection lost); the test's own connection is closed first.
    void end();

private:
    // Starts a server and connects to it; false when it did not come up (it is then ended).
    bool start();

    pid_t server_ = -1;
    std::string name_;
    void* display_ = nullptr;  // Display*
};

}  // namespace e2e
