#include "own_display.h"
// Before Xlib, whose macros (None, Status, Bool...) would reach into these.
#include "page_driver.h"

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <vector>

namespace e2e {

namespace {

Display* as_display(void* display) { return static_cast<Display*>(display); }

// The largest window shown, the program's only window, and its origin on the screen; 0 when none.
Window main_window(Display* display, int& x, int& y) {
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return false;
    long best = 0;
    Window found = 0;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
        const long area = long(attributes.width) * attributes.height;
        if (area <= best) continue;
        best = area;
        found = children[i];
        Window child = 0;
        XTranslateCoordinates(display, children[i], root, 0, 0, &x, &y, &child);
    }
    if (children) XFree(children);
    return found;
}

// The windows shown on the screen other than `main`, the program's windows over it.
std::vector<Window> other_windows(Display* display, Window main) {
    std::vector<Window> found;
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return found;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (children[i] != main && XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable && attributes.width > 50 && attributes.height > 30)
            found.push_back(children[i]);
    }
    if (children) XFree(children);
    return found;
}

}  // namespace

OwnDisplay::OwnDisplay() {
    // A server started beside many others at once may fail to set up its keyboard (its compiled
    // keymap is a file the servers name by display number) and end: another one is started.
    for (int attempt = 0; attempt < 3 && !start(); ++attempt) end();
}

bool OwnDisplay::start() {
    int numbers[2];
    if (::pipe2(numbers, O_CLOEXEC) != 0) return false;
    // The server gets the pipe's writing end as its descriptor 3 (the reading end may be 3 itself:
    // it is closed first).
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, numbers[0]);
    posix_spawn_file_actions_adddup2(&actions, numbers[1], 3);
    char* const argv[] = {const_cast<char*>("Xvfb"),      const_cast<char*>("-screen"),
                          const_cast<char*>("0"),         const_cast<char*>("1600x1200x24"),
                          const_cast<char*>("-nolisten"), const_cast<char*>("tcp"),
                          const_cast<char*>("-noreset"),  const_cast<char*>("-displayfd"),
                          const_cast<char*>("3"),         nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(numbers[1]);
    if (spawned != 0) {
        ::close(numbers[0]);
        return false;
    }
    server_ = pid;
    // The server writes its display number once it listens.
    std::string number;
    const int limit = scaled_ms(20000);
    for (int waited = 0; waited < limit; waited += 100) {
        pollfd wait{numbers[0], POLLIN, 0};
        if (::poll(&wait, 1, 100) <= 0) continue;
        char c = 0;
        if (::read(numbers[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    ::close(numbers[0]);
    if (number.empty()) return false;
    name_ = ":" + number;
    display_ = XOpenDisplay(name_.c_str());
    int event = 0, error = 0, major = 0, minor = 0;
    if (display_ && !XTestQueryExtension(as_display(display_), &event, &error, &major, &minor)) {
        XCloseDisplay(as_display(display_));
        display_ = nullptr;
    }
    return display_ != nullptr;
}

OwnDisplay::~OwnDisplay() { end(); }

void OwnDisplay::end() {
    if (display_) XCloseDisplay(as_display(display_));
    display_ = nullptr;
    if (server_ > 0) {
        ::kill(server_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100 && ::waitpid(server_, &status, WNOHANG) == 0; ++i) ::usleep(50000);
        if (::waitpid(server_, &status, WNOHANG) == 0) {
            ::kill(server_, SIGKILL);
            ::waitpid(server_, &status, 0);
        }
        server_ = -1;
    }
}

bool OwnDisplay::click(Program& program, const std::string& selector) { return point_at(program, selector) && press(); }

bool OwnDisplay::point_at(Program& program, const std::string& selector) {
    if (!display_) return false;
    // As `mouse_click`: an exported page shows its elements before its interface has started.
    if (!wait_for(program, "document.querySelector(" + js_string(selector) +
                               ") && (document.documentElement.dataset.norvantaStarted === '1' || "
                               "!location.href.startsWith('" +
                               kAppOrigin + "'))"))
        return false;
    // Read once the element has stopped moving, as the engine's own presses are.
    const auto box = still_box(program, "document.querySelector(" + js_string(selector) + ")");
    const auto scale = program.evaluate("window.devicePixelRatio || 1");
    if (!box || !scale || !scale->is_number()) return false;
    Display* display = as_display(display_);
    int x = 0, y = 0;
    if (!main_window(display, x, y)) return false;
    x += int(std::lround(box->centre_x() * scale->get<double>()));
    y += int(std::lround(box->centre_y() * scale->get<double>()));
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
    return true;
}

bool OwnDisplay::press() {
    if (!display_) return false;
    Display* display = as_display(display_);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    return true;
}

bool OwnDisplay::press_enter() { return press_key(XK_Return); }

bool OwnDisplay::focus_window() {
    if (!display_) return false;
    Display* display = as_display(display_);
    int x = 0, y = 0;
    const Window window = main_window(display, x, y);
    if (!window) return false;
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    return true;
}

bool OwnDisplay::unfocus_window() {
    if (!display_) return false;
    Display* display = as_display(display_);
    XSetInputFocus(display, None, RevertToNone, CurrentTime);
    XSync(display, False);
    return true;
}

bool OwnDisplay::answer_question() {
    if (!display_) return false;
    Display* display = as_display(display_);
    int x = 0, y = 0;
    const auto others = other_windows(display, main_window(display, x, y));
    if (others.empty()) return false;
    XSetInputFocus(display, others.back(), RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    return press_key(XK_Return);
}

bool OwnDisplay::press_key(unsigned long keysym) {
    if (!display_) return false;
    Display* display = as_display(display_);
    const KeyCode code = XKeysymToKeycode(display, KeySym(keysym));
    if (code == 0) return false;
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
    return true;
}

bool OwnDisplay::type(const std::string& text) {
    if (!display_) return false;
    Display* display = as_display(display_);
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    for (char c : text) {
        const std::string name = c == ' ' ? "space" : std::string(1, c);
        KeySym keysym = XStringToKeysym(name.c_str());
        if (keysym == NoSymbol && c >= 0x20 && c < 0x7f) keysym = KeySym(c);  // Latin-1 keysyms are the code
        const KeyCode code = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
        if (code == 0) return false;
        const bool shifted = XkbKeycodeToKeysym(display, code, 0, 0) != keysym;
        if (shifted) XTestFakeKeyEvent(display, shift, True, CurrentTime);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        if (shifted) XTestFakeKeyEvent(display, shift, False, CurrentTime);
        XSync(display, False);
    }
    return true;
}

bool OwnDisplay::hold_key(unsigned long keysym, int ms) {
    if (!display_) return false;
    Display* display = as_display(display_);
    const KeyCode code = XKeysymToKeycode(display, KeySym(keysym));
    if (code == 0) return false;
    XAutoRepeatOn(display);
    if (!XkbSetAutoRepeatRate(display, XkbUseCoreKbd, 250, 30)) return false;
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XSync(display, False);
    ::usleep(useconds_t(ms) * 1000);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
    return true;
}

bool OwnDisplay::close_window() {
    if (!display_) return false;
    Display* display = as_display(display_);
    int x = 0, y = 0;
    const Window window = main_window(display, x, y);
    if (!window) return false;
    // As a window manager: the message only goes to a window that lists it among its protocols.
    const Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
    Atom* protocols = nullptr;
    int count = 0;
    bool listed = false;
    if (XGetWMProtocols(display, window, &protocols, &count)) {
        for (int i = 0; i < count; ++i) listed = listed || protocols[i] == delete_window;
        XFree(protocols);
    }
    if (!listed) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(delete_window);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    return true;
}

}  // namespace e2e
