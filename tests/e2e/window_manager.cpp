#include "window_manager.h"
// Before Xlib, whose macros (None, Status, Bool...) would reach into these.
#include "harness.h"
#include "own_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace e2e {

namespace {

Display* as_display(void* display) { return static_cast<Display*>(display); }

// The 32-bit items of a property of `window`: windows (_NET_CLIENT_LIST, ...) or cardinals
// (_NET_FRAME_EXTENTS), as `type_wanted` says. Xlib hands 32-bit items as longs.
std::vector<unsigned long> property_items(Display* display, Window window, const char* property, Atom type_wanted) {
    std::vector<unsigned long> found;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 4096, False, type_wanted, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32) {
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        found.assign(items, items + count);
    }
    if (data) XFree(data);
    return found;
}

std::vector<Window> window_list(Display* display, Window window, const char* property) {
    return property_items(display, window, property, XA_WINDOW);
}

std::vector<unsigned long> cardinal_list(Display* display, Window window, const char* property) {
    return property_items(display, window, property, XA_CARDINAL);
}

// The manager is running: the root window names its check window, and that window names itself
// (a manager that ended leaves the first without the second).
bool managing(Display* display) {
    const auto check = window_list(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK");
    if (check.size() != 1) return false;
    const auto self = window_list(display, check[0], "_NET_SUPPORTING_WM_CHECK");
    return self.size() == 1 && self[0] == check[0];
}

}  // namespace

WindowManager::WindowManager(const OwnDisplay& display) {
    if (!display.ok()) return;
    const std::string name = display.env_entry().second;
    display_ = XOpenDisplay(name.c_str());
    if (!display_) return;
    // Its own configuration and cache folders: the default key and mouse bindings, nothing of the
    // machine's user.
    char folder[] = "/tmp/window-manager.XXXXXX";
    if (!::mkdtemp(folder)) return;
    config_ = folder;
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string item = *entry;
        if (item.rfind("DISPLAY=", 0) == 0 || item.rfind("XDG_CONFIG_HOME=", 0) == 0 ||
            item.rfind("XDG_CACHE_HOME=", 0) == 0 || item.rfind("SESSION_MANAGER=", 0) == 0)
            continue;
        environment.push_back(item);
    }
    environment.push_back("DISPLAY=" + name);
    environment.push_back("XDG_CONFIG_HOME=" + config_);
    environment.push_back("XDG_CACHE_HOME=" + config_);
    std::vector<char*> envp;
    for (auto& item : environment) envp.push_back(item.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* const argv[] = {const_cast<char*>("openbox"), const_cast<char*>("--sm-disable"), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "openbox", &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return;
    manager_ = pid;
    const int limit = scaled_ms(20000);
    for (int waited = 0; waited < limit && !ok_; waited += 100) {
        int status = 0;
        if (::waitpid(manager_, &status, WNOHANG) == manager_) {
            manager_ = -1;
            return;
        }
        ok_ = managing(as_display(display_));
        if (!ok_) ::usleep(100000);
    }
}

WindowManager::~WindowManager() {
    if (display_) XCloseDisplay(as_display(display_));
    if (manager_ > 0) {
        ::kill(manager_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100 && ::waitpid(manager_, &status, WNOHANG) == 0; ++i) ::usleep(50000);
        if (::waitpid(manager_, &status, WNOHANG) == 0) {
            ::kill(manager_, SIGKILL);
            ::waitpid(manager_, &status, 0);
        }
    }
    if (!config_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(config_, ignored);
    }
}

bool WindowManager::close_window() {
    if (!ok_) return false;
    Display* display = as_display(display_);
    const Window root = DefaultRootWindow(display);
    // The largest window the manager shows.
    Window found = 0;
    long best = 0;
    for (Window client : window_list(display, root, "_NET_CLIENT_LIST")) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, client, &attributes) || attributes.map_state != IsViewable) continue;
        const long area = long(attributes.width) * attributes.height;
        if (area > best) {
            best = area;
            found = client;
        }
    }
    if (!found) return false;
    // The frame around it: its borders and title bar, as the manager states them (left, right,
    // top, bottom).
    const auto extents = cardinal_list(display, found, "_NET_FRAME_EXTENTS");
    if (extents.size() != 4 || extents[2] == 0) return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, found, &attributes)) return false;
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, found, root, 0, 0, &x, &y, &child);
    // The close button ends the title bar on the right (the manager's default layout), a square
    // as high as the bar less its padding: its centre lies half the bar's height in from the
    // frame's right edge, halfway down the bar.
    const long title = long(extents[2]);
    const int button_x = x + attributes.width + int(extents[1]) - int(title / 2);
    const int button_y = y - int(title / 2);
    XTestFakeMotionEvent(display, -1, button_x, button_y, CurrentTime);
    XSync(display, False);
    ::usleep(100000);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    ::usleep(50000);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    return true;
}

}  // namespace e2e
