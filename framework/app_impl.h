// The running application's inner state (framework use only).
#pragma once

#include <QPointer>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <vector>

#include "framework/app.h"
#include "framework/bridge.h"
#include "framework/work_pool.h"

class QApplication;
class QWebEngineProfile;
class QWebEngineView;

namespace norvanta::framework {

class AssetSchemeHandler;
class TrayIcon;

struct App::Impl {
    App* app = nullptr;
    // The toolkit sees only the program name.
    int qt_argc = 1;
    char* qt_argv[2] = {nullptr, nullptr};
    std::string program_name;
    std::vector<std::string> arguments;
    std::unique_ptr<QApplication> qapp;

    AppContext context;
    std::vector<Module> modules;
    InvokeHandler handler;
    SetupHook setup;
    bool launch_ended = false;
    std::string invoke_key;

    QWebEngineProfile* profile = nullptr;
    AssetSchemeHandler* scheme_handler = nullptr;
    std::map<std::string, QWebEngineView*> windows;
    std::vector<QPointer<PageBridge>> bridges;
    std::map<std::string, std::unique_ptr<TrayIcon>> trays;

    std::mutex state_mutex;
    std::map<std::type_index, std::shared_ptr<void>> states;

    // Replies and events queued for the pages and not yet sent (any thread).
    std::shared_ptr<std::atomic<int>> page_work = std::make_shared<std::atomic<int>>(0);

    // Events kept until a page listens for them (GUI thread only).
    std::vector<std::pair<std::string, std::string>> held_events;

    WorkPool pool{32};
    // Pools made for others (App::add_pool); waited for on quit like `pool`.
    std::deque<std::unique_ptr<WorkPool>> other_pools;
    std::vector<std::function<void()>> quit_hooks;
    std::vector<std::function<std::function<bool()>()>> profile_closing_hooks;

    ~Impl();
    // After the event loop: the quit hooks, then running work and the pages' answers are given a
    // bounded time to end while events are still handled.
    void wind_down();
    // The pages' part of it: each page saves what its person typed that is not on the service yet,
    // within a bound; what could not be saved is logged. Also run when the session asks the program
    // to save before it ends (a logout).
    void save_pages();
    int page_save_rounds = 0;
    bool work_settled() const;
    QWebEngineProfile& ensure_profile();
    void create_window(const WindowSpec& spec);
    void dispatch(PageBridge& bridge, const std::string& name, const std::string& args_json, double call_id);
    void handle_event_command(PageBridge& bridge, const std::string& command, const Json& args,
                              const Responder& respond);
};

// A responder that answers the page's call `call_id` once, on the GUI thread, in order with the
// replies and events counted by `in_flight`; a responder dropped without an answer rejects the
// call, so that no call stays open.
// Queues `work` for the GUI thread; false when there is no application.
bool post_to_gui(std::function<void()> work);

// Runs `work` on the GUI thread after everything already queued for the pages; `in_flight`
// counts such work until it has run.
void post_page_work(const std::shared_ptr<std::atomic<int>>& in_flight, std::function<void()> work);

Responder make_responder(PageBridge* bridge, double call_id, std::string name,
                         std::shared_ptr<std::atomic<int>> in_flight);

}  // namespace norvanta::framework
