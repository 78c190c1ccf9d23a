// A window manager (Openbox) on a display of the test's own, for the cases that close the program's
// window as a person does: the person presses the close button of the frame the manager draws, and
// the manager asks the window to close (the WM_DELETE_WINDOW message of its protocols), watches
// whether it answers, and takes the window off the screen. A display without a manager has none of
// this; a test that sends the message itself skips the manager's part. Start it before the program,
// so the program's window is managed from its first showing:
//   OwnDisplay display_; WindowManager manager_{display_};
//   ASSERT_TRUE(manager_.ok());
//   ASSERT_TRUE(manager_.close_window());                    // the close button
#pragma once

#include <sys/types.h>

#include <string>

namespace e2e {

class OwnDisplay;

class WindowManager {
public:
    // Starts the manager on `display` and waits until it manages the display's windows.
    explicit WindowManager(const OwnDisplay& display);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // The manager runs and manages the display.
    bool ok() const { return ok_; }

    // Presses the close button of the frame the manager draws around the largest window it shows
    // (the program's), with the mouse of the window system, as a person does. False when the
    // manager shows no window or draws no title bar for it.
    bool close_window();

private:
    pid_t manager_ = -1;
    std::string config_;       // the manager's own configuration folder, removed with it
    void* display_ = nullptr;  // Display*
    bool ok_ = false;
};

}  // namespace e2e
