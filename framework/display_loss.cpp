#include "framework/display_loss.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QThread>
#include <QtGlobal>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <cstring>

#include "framework/app.h"
#include "log/log.h"

namespace norvanta::framework {

namespace {

constexpr std::string_view kDisplayLossLogTarget = "norvanta_framework::display";

// The toolkit's X connection is served by one event source of the GUI thread's main loop (GLib's,
// the toolkit's usual loop on Linux). When the connection breaks, that source notices it on every
// turn of the loop and ends the process; with the source taken out of the loop, the loop goes on
// without the display and the pages can still save. GLib is already loaded by the toolkit: its two
// functions are looked up rather than linked.
using CurrentSource = void* (*)();
using DestroySource = void (*)(void*);
CurrentSource g_current_source = nullptr;
DestroySource g_destroy_source = nullptr;
// The sources that delivered the display's events, with how many each (GUI thread only): nearly all
// come through the display's own source, a few may come through a wait of the toolkit's own.
std::map<void*, long> g_event_sources;
App* g_app = nullptr;
QtMessageHandler g_display_next_handler = nullptr;
bool g_ending = false;

bool running_on_gui_thread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Notes the source running when each of the display's events arrives.
class DisplaySourceSpotter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void*, qintptr*) override {
        if (type == "xcb_generic_event_t" && g_current_source && running_on_gui_thread())
            if (void* source = g_current_source()) ++g_event_sources[source];
        return false;
    }
};

// The source that delivered most of the display's events.
void* display_source() {
    const auto most = std::max_element(g_event_sources.begin(), g_event_sources.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return most == g_event_sources.end() ? nullptr : most->first;
}

void on_display_message(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (g_display_next_handler) g_display_next_handler(type, context, message);
    else std::fprintf(stderr, "%s\n", qPrintable(message));
    if (type != QtWarningMsg || !is_display_loss_message(qPrintable(message)) || !g_app || g_ending) return;
    void* source = running_on_gui_thread() && g_current_source ? g_current_source() : nullptr;
    if (!source || source != display_source() || !g_destroy_source) {
        log::error(kDisplayLossLogTarget, "the display is gone: the program ends without its wind-down");
        return;
    }
    g_ending = true;
    g_destroy_source(source);
    log::error(kDisplayLossLogTarget, "the display is gone: the program winds down and ends");
    g_app->end_now(1);
}

}  // namespace

bool is_display_loss_message(const char* message) {
    // "The X11 connection broke (error %d). Did the X11 server die?" from the event loop, "The X11
    // connection broke: %s (code %d)" from the X library's I/O error handler.
    return message && std::strncmp(message, "The X11 connection broke", 24) == 0;
}

void end_on_display_loss(App& app) {
    if (g_app) return;
    g_app = &app;
    g_current_source = reinterpret_cast<CurrentSource>(::dlsym(RTLD_DEFAULT, "g_main_current_source"));
    g_destroy_source = reinterpret_cast<DestroySource>(::dlsym(RTLD_DEFAULT, "g_source_destroy"));
    QCoreApplication::instance()->installNativeEventFilter(new DisplaySourceSpotter);
    g_display_next_handler = qInstallMessageHandler(on_display_message);
}

}  // namespace norvanta::framework
