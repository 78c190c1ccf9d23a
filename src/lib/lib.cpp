#include "lib/lib.h"

#include <QString>
#include <QtGlobal>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include "core/json_text.h"
#include "framework/app.h"
#include "framework/modules.h"
#include "lib/deep_link.h"
#include "lib/discard_signal.h"
#include "lib/dispatcher.h"
#include "lib/generated_context.h"
#include "plugins/calendar-mirror/lib.h"
#include "plugins/mobile-auth/lib.h"
#include "lib/quit_signals.h"
#include "lib/setup.h"
#include "native/gui/gui_wait.h"

namespace norvanta {

namespace {

constexpr std::size_t kContextStackSize = 8 * 1024 * 1024;

[[noreturn]] void fatal(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(nullptr);
    std::_Exit(101);
}

// Builds the context on its own thread with an 8 MiB stack and waits for it.
framework::AppContext build_context_on_thread() {
    struct Work {
        std::optional<framework::AppContext> context;
        std::string error;
    } work;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kContextStackSize);
    pthread_t thread;
    int rc = pthread_create(
        &thread, &attr,
        [](void* arg) -> void* {
            auto* w = static_cast<Work*>(arg);
            try {
                w->context = create_generated_context();
            } catch (const std::exception& e) {
                w->error = e.what();
            }
            return nullptr;
        },
        &work);
    pthread_attr_destroy(&attr);
    if (rc != 0) fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
    pthread_join(thread, nullptr);
    if (!work.context) fatal("failed to build the application context" + (work.error.empty() ? "" : ": " + work.error));
    return std::move(*work.context);
}

QtMessageHandler g_previous_handler = nullptr;

// The toolkit ends the process itself (abort, status 134) when it cannot open a display; and
// when the system refuses it a thread it only warns, after which whatever waits for that thread
// waits forever. During start-up both end the launch here with the program's own start-up
// error and status 101; once the program runs, this handler is gone (the program's own work
// runs on worker pools that fail just the work a refused thread was for).
void start_up_message_handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg || message.startsWith(QStringLiteral("QThread::start: Thread creation error")))
        fatal("启动应用失败: " + message.toStdString());
    if (g_previous_handler) g_previous_handler(type, context, message);
}

// Start-up is over (the window exists and the setup hook has run).
void leave_start_up() { qInstallMessageHandler(g_previous_handler); }

}  // namespace

framework::AppBuilder program_builder(const std::vector<std::string>& launch_links,
                                      std::shared_ptr<AppDispatcher>& dispatcher) {
    framework::AppBuilder builder;
    builder.module(calendar_mirror_module())
        .module(mobile_auth_module())
        .module(framework::opener_module())
        .module(framework::shell_module())
        .module(framework::fs_module())
        .module(framework::notification_module())
        .module(framework::dialog_module())
        .module(framework::process_module())
        .module(framework::os_module())
        .module(framework::http_module())
        .module(framework::deep_link_module(launch_links))
        .module(framework::single_instance_module(forward_second_instance_deep_links));
    builder.invoke_handler([&dispatcher](framework::App&, framework::Invoke& call) {
        return dispatcher && app_invoke_handler(*dispatcher, call);
    });
    builder.setup([](framework::App& app) {
        Status status = setup_app(app);
        if (status) leave_start_up();
        return status;
    });
    return builder;
}

int run(int argc, char** argv) {
    // Links the program was launched with (the program's own path aside).
    std::vector<std::string> launch_args;
    for (int i = 1; i < argc; ++i) launch_args.emplace_back(argv[i] ? argv[i] : "");
    std::vector<std::string> links = deep_links_from_args(launch_args);

    std::shared_ptr<AppDispatcher> dispatcher;
    framework::AppBuilder builder = program_builder(links, dispatcher);

    framework::AppContext context = build_context_on_thread();
    g_previous_handler = qInstallMessageHandler(start_up_message_handler);
    auto built = builder.build(argc, argv, std::move(context));
    if (!built) fatal("启动应用失败: " + built.error());
    std::unique_ptr<framework::App> app = std::move(built).value();
    dispatcher = std::make_shared<AppDispatcher>(*app, build_command_registry());

    // A link the program was launched with waits for the page's first listener.
    if (!links.empty())
        app->emit_when_listened(std::string(kDeepLinkEvent), to_json_text(string_list_to_json_value(links)));

    // A session that ends (SIGTERM) or Ctrl-C quits as the tray's "quit" does, so the web
    // profile (the session's cookies) is written out.
    quit_on_signals(*app);
    discard_page_on_signal(*app);
    // On quit, a prompt or sign-in window a command waits on is closed and the command answered
    // as cancelled, so that its worker ends.
    app->on_quit([] { norvanta::gui::end_gui_waits(); });
    int code = app->run();
    std::fflush(nullptr);
    app->shutdown();
    // The toolkit application goes last: its end shuts the web engine down, which writes out
    // what the profile has not saved yet (the session's cookies are written in batches).
    app.reset();
    std::fflush(nullptr);
    std::_Exit(code);
}

}  // namespace norvanta
