// The windows (web profile, pages, bridge) and the tray items.
#include "framework/app.h"

#include <QApplication>
#include <QDir>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QRandomGenerator>
#include <QScreen>
#include <QThread>
#include <QUrl>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <atomic>

#include "core/env.h"
#include "framework/access.h"
#include "framework/app_impl.h"
#include "framework/asset_cache.h"
#include "framework/app_page.h"
#include "framework/page_scripts.h"
#include "framework/permission_requests.h"
#include "framework/profile_folders.h"
#include "framework/scheme.h"
#include "framework/show_when_ready.h"
#include "framework/tray.h"
#include "framework/window_close.h"
#include "framework/window_input.h"

namespace norvanta::framework {

// Creates the profile on the first call and returns the same one afterwards; make_page and
// App::profile both come through here, so either may be what creates it. Nothing locks the check,
// so calls must not overlap.
QWebEngineProfile& App::Impl::ensure_profile() {
    if (!profile) {
        profile = new QWebEngineProfile(QStringLiteral("main"));
        const auto folders = profile_folders(folder_identifier(context), "main", env_value("XDG_DATA_HOME"),
                                             env_value("XDG_CACHE_HOME"), QDir::homePath().toStdString());
        // Both folders are set before any page can use the profile, so nothing is stored under the
        // engine's default paths first.
        profile->setPersistentStoragePath(QString::fromStdString(folders.storage));
        profile->setCachePath(QString::fromStdString(folders.cache));
        // Has to be in place before the first load, because create_window builds its address with
        // the same kAppScheme.
        scheme_handler = new AssetSchemeHandler(with_asset_cache(context.serve_asset), profile);
        profile->installUrlSchemeHandler(QByteArray(kAppScheme.data(), qsizetype(kAppScheme.size())), scheme_handler);
    }
    return *profile;
}

namespace {

// A page for the window `view` with the page API, its bridge and its answers to the engine's
// requests. When its render process ends, the window gets a new page of the same kind that loads
// the address again: a page made afresh gets the window's scripts into its new render process,
// while an old page's new frame can be left without them by the engine.
AppPage* make_page(App::Impl& impl, QWebEngineView* view, WindowInput* input, const WindowSpec& spec) {
    auto* page = new AppPage(&impl.ensure_profile(), view);
    page->set_input(input);
    install_permission_requests(page);

    std::vector<std::string> scripts;
    for (const auto& module : impl.modules) scripts.push_back(module.page_script);
    QWebEngineScript script;
    script.setName(QStringLiteral("norvanta"));
    // Runs before the page's own scripts, so they find the page API already there; embedded frames
    // don't get it.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(QString::fromStdString(
        compose_page_scripts(PageScriptConfig{spec.label, impl.invoke_key, "linux", "linux"}, scripts)));
    page->scripts().insert(script);

    auto* channel = new QWebChannel(page);
    // The bridge gets the same invoke_key as the script above; dispatch passes the bridge's key
    // match to refuse_call, so the two must stay equal. The callback holds `impl` by reference, so
    // `impl` must outlive the page.
    auto* bridge = new PageBridge(page, spec.label, impl.invoke_key,
                                  [&impl](PageBridge& b, const std::string& name, const std::string& args, double id) {
                                      impl.dispatch(b, name, args, id);
                                  });
    channel->registerObject(QStringLiteral("norvanta"), bridge);
    page->set_bridge(bridge);
    // Must be the world the script runs in, since the channel's transport object is visible only
    // there.
    page->setWebChannel(channel, QWebEngineScript::MainWorld);
    // Bridges of pages that were replaced are gone.
    std::erase_if(impl.bridges, [](const QPointer<PageBridge>& b) { return b.isNull(); });
    // During a renewal the old page still exists here, so its entry stays until a later make_page;
    // emit skips entries that have become null.
    impl.bridges.emplace_back(bridge);

    // Called from the queued step after a render process ends. `spec` is copied because the page
    // outlives this call, and make_page gives the fresh page its own renew, so a later crash is
    // handled the same way.
    page->set_renew([&impl, view, input, spec](AppPage& old, const QUrl& url) {
        AppPage* fresh = make_page(impl, view, input, spec);
        // Without the earlier ends, each new page would start counting from nothing and a page
        // that keeps crashing would be reloaded forever.
        fresh->continue_from(old);
        view->setPage(fresh);
        fresh->load_after_restart(url);
        old.deleteLater();
    });
    return page;
}

}  // namespace

void App::Impl::create_window(const WindowSpec& spec) {
    auto* view = new QWebEngineView();
    // The WindowInput is made once per window and handed on to each replacement page.
    AppPage* page = make_page(*this, view, new WindowInput(view), spec);

    // Set before the load below, which would otherwise go to a page without the bridge and
    // scripts.
    view->setPage(page);
    view->setWindowTitle(QString::fromStdString(spec.title));
    view->resize(spec.width, spec.height);
    view->setMinimumSize(spec.min_width, spec.min_height);
    if (spec.centered) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect area = screen->availableGeometry();
            // With a 1920x1080 area at 0,0 and a 1000x700 window, the centre 959,539 less 500,350
            // puts the corner at 459,189.
            view->move(area.center() - QPoint(spec.width / 2, spec.height / 2));
        }
    }
    // "index.html" becomes "/", while "settings.html" becomes "/settings.html".
    std::string path = spec.page == "index.html" ? "/" : "/" + spec.page;
    view->load(QUrl(QString::fromStdString(std::string(kAppScheme) + "://" + std::string(kAppHost) + path)));
    windows[spec.label] = view;
    quit_when_closed(*app, *view);
    if (spec.visible) show_when_ready(*view, *page, *page->bridge());
}

QWebEngineView* App::webview(const std::string& label) {
    auto it = d_->windows.find(label);
    return it == d_->windows.end() ? nullptr : it->second;
}

// `exists` is written by reference and read right after, so this relies on run_on_main_thread
// returning only once the work has run. An unknown label gives false.
bool App::show_window(const std::string& label) {
    bool exists = false;
    run_on_main_thread([&] {
        if (auto* view = webview(label)) {
            exists = true;
            view->show();
        }
    });
    return exists;
}

// Raising changes the stacking and activating asks for keyboard focus; neither shows a hidden
// window.
bool App::focus_window(const std::string& label) {
    bool exists = false;
    run_on_main_thread([&] {
        if (auto* view = webview(label)) {
            exists = true;
            view->raise();
            view->activateWindow();
        }
    });
    return exists;
}

// A duplicate id is refused before an icon is built, so the existing tray keeps its menu and
// handler.
Status App::add_tray(TraySpec spec) {
    if (d_->trays.count(spec.id)) return fail("a tray icon with id " + spec.id + " already exists");
    TrayHandler handler = std::move(spec.on_item);
    auto tray = std::make_unique<TrayIcon>(spec.id, spec.icon, [this, handler](const std::string& item) {
        if (handler) handler(*this, item);
    });
    tray->set_menu(spec.items);
    d_->trays.emplace(spec.id, std::move(tray));
    return ok_status();
}

bool App::has_tray(const std::string& id) const { return d_->trays.count(id) > 0; }

Status App::set_tray_menu(const std::string& id, const std::vector<TrayItem>& items) {
    auto it = d_->trays.find(id);
    if (it == d_->trays.end()) return fail("tray not found: " + id);
    it->second->set_menu(items);
    return ok_status();
}

// An unknown id gives nullopt, which keeps it distinct from a tray whose menu is empty.
std::optional<std::vector<TrayItem>> App::tray_menu(const std::string& id) const {
    auto it = d_->trays.find(id);
    if (it == d_->trays.end()) return std::nullopt;
    return it->second->items();
}

QWebEngineProfile& App::profile() { return d_->ensure_profile(); }

}  // namespace norvanta::framework
