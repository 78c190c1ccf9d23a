// The application builder and the running application: modules in order, one handler for
// application commands, one setup hook, the context, the event loop and the exit code.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "core/args.h"
#include "core/command.h"
#include "core/result.h"
#include "framework/context.h"
#include "framework/module.h"

class QWebEngineView;
class QWebEngineProfile;

namespace norvanta::framework {

class App;
class WorkPool;

// Answers one call exactly once, from any thread; the answer reaches the page on the GUI thread.
using Responder = std::function<void(Reply)>;

// One call of an application command (a name without the "plugin:" prefix).
struct Invoke {
    CommandCall call;
    Responder respond;
    std::string window_label;
    // Says that the answer will come from the GUI thread's event loop, so the bridge does not
    // hold the thread waiting for it.
    std::function<void()> answer_later = [] {};
};

// Takes one call; returns false when it does not know the name (it then has not answered,
// and the framework rejects the call with "Command <name> not found").
using InvokeHandler = std::function<bool(App& app, Invoke& call)>;
// Runs once on the GUI thread after the windows exist; an error stops the program.
using SetupHook = std::function<Status(App& app)>;

struct TrayItem {
    std::string id;
    std::string label;
};
using TrayHandler = std::function<void(App& app, const std::string& item_id)>;

struct TraySpec {
    std::string id;
    std::vector<TrayItem> items;
    TrayHandler on_item;
    std::optional<RgbaIcon> icon;  // none: the platform's default icon
};

class AppBuilder {
public:
    AppBuilder& module(Module module);
    AppBuilder& invoke_handler(InvokeHandler handler);
    AppBuilder& setup(SetupHook hook);
    // Registers the app's scheme, creates the toolkit application and runs each module's
    // setup and start hooks, in registration order. `argv` is kept for the modules; the
    // toolkit gets only the program name, so that no command-line switch reaches the web engine.
    Result<std::unique_ptr<App>> build(int argc, char** argv, AppContext context);

private:
    std::vector<Module> modules_;
    InvokeHandler handler_;
    SetupHook setup_;
};

// Whether this process's application is quitting: a quit was asked for (App::exit) or its
// event loop has ended. A lock-free flag, so a signal handler may read it.
bool quit_requested();

class App {
public:
    struct Impl;
    explicit App(std::unique_ptr<Impl> impl);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Creates the configured windows, runs the setup hook and the event loop; the exit code.
    // When a start hook ended the launch (another instance runs), returns 0 at once. However the
    // loop ends (tray, signal, last window closed), the quit hooks run next, and running work
    // and the answers it gives to the pages get a few seconds to end; then it returns.
    int run();
    // Runs on the GUI thread once the event loop has ended, before running work is waited for
    // (e.g. closing what a worker waits on, so that it ends with its cancel answer).
    void on_quit(std::function<void()> hook);
    // Ends the event loop with this exit code (any thread). Only the first quit request winds
    // down: any later one, while the wind-down runs or before it started, ends the process at
    // once with its code.
    void exit(int code);
    // After the loop: closes the windows and the web profile, and handles events until what the
    // profile keeps on disk is written (see on_profile_closing), within a bound. Work still running
    // is not waited for.
    void shutdown();
    // Before the profile closes, `hook` is asked what must be on disk once it has: a check that
    // holds when it is. The engine writes its stores while it closes the profile, on its own
    // threads and with events handled; a process that ends before then loses what changed last
    // (a session's cookie, set just before the program was ended).
    void on_profile_closing(std::function<std::function<bool()>()> hook);

    const AppContext& context() const;
    const std::vector<std::string>& arguments() const;  // the launch's argv, unchanged

    // Managed state: the first object of a type is kept, a later one is discarded (false).
    template <class T>
    bool manage(std::shared_ptr<T> value) {
        return manage_any(std::type_index(typeid(T)), std::static_pointer_cast<void>(std::move(value)));
    }
    template <class T>
    T* state() {
        return static_cast<T*>(state_any(std::type_index(typeid(T))));
    }

    // Sends an event to every listener of every page (any thread).
    void emit(const std::string& event, const std::string& payload_json);
    // Sends the event to the pages listening for it now; when none listens, keeps it and
    // delivers it once, to the first page that listens for that name (any thread).
    void emit_when_listened(const std::string& event, const std::string& payload_json);

    // Runs `work` on the GUI thread and waits for it (at once when called on the GUI thread).
    void run_on_main_thread(const std::function<void()>& work);
    // Queues `work` for the GUI thread.
    void post_to_main_thread(std::function<void()> work);
    bool on_main_thread() const;

    // Windows by label (GUI thread). Show and focus may be called from any thread; they
    // answer whether the window exists.
    QWebEngineView* webview(const std::string& label);
    bool show_window(const std::string& label);
    bool focus_window(const std::string& label);

    // Tray icons by id (GUI thread).
    Status add_tray(TraySpec spec);
    bool has_tray(const std::string& id) const;
    Status set_tray_menu(const std::string& id, const std::vector<TrayItem>& items);
    // The labels of a tray icon's menu, in order (GUI thread).
    std::optional<std::vector<TrayItem>> tray_menu(const std::string& id) const;

    // The pool that runs asynchronous work.
    WorkPool& pool();
    // A pool of its own (e.g. one thread for work in call order), living as long as the
    // application and waited for on quit as `pool` is.
    WorkPool& add_pool(int max_threads, std::chrono::milliseconds idle_expiry);
    QWebEngineProfile& profile();

    Impl& impl() { return *d_; }

private:
    bool manage_any(std::type_index type, std::shared_ptr<void> value);
    void* state_any(std::type_index type);

    std::unique_ptr<Impl> d_;
};

}  // namespace norvanta::framework
