#include "framework/app_page.h"

#include <QDesktopServices>
#include <QMetaObject>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <utility>

#include "framework/access.h"
#include "framework/app.h"
#include "framework/modules.h"
#include "log/log.h"

namespace norvanta::framework {

namespace {

constexpr std::string_view kWindowLogTarget = "norvanta_framework::window";

const char* const kRenderErrorPage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Norvanta</title></head>"
    "<body style=\"font-family: sans-serif; margin: 48px; line-height: 1.5\">"
    "<h1>This page stopped working</h1>"
    "<p>The page stopped working several times in a row. Quit Norvanta and open it again.</p>"
    "</body></html>";

const char* status_name(QWebEnginePage::RenderProcessTerminationStatus status) {
    switch (status) {
    case QWebEnginePage::NormalTerminationStatus: return "ended";
    case QWebEnginePage::AbnormalTerminationStatus: return "ended abnormally";
    case QWebEnginePage::CrashedTerminationStatus: return "crashed";
    case QWebEnginePage::KilledTerminationStatus: return "was killed";
    }
    return "ended";
}

}  // namespace

bool open_outside(const QUrl& url) {
    if (!opener_url_allowed(url.toString(QUrl::FullyEncoded).toStdString())) return false;
    QDesktopServices::openUrl(url);
    return true;
}

AppPage::AppPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
    // The engine's own popup rule: a new window only on a person's action, and that action is
    // used up by the first window it opens. A page's loop of `window.open` then asks for one window
    // and the engine refuses the rest before any of them is made.
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    connect(this, &QWebEnginePage::renderProcessTerminated, this, &AppPage::render_process_ended);
    connect(this, &QWebEnginePage::loadFinished, this, [this](bool) {
        if (!std::exchange(restarting_, false)) return;
        check_page_after_restart();
    });
    // A page that is not ours never names itself: its address in the window is its start, and
    // nothing of an earlier document may reach it from then on.
    connect(this, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
        if (url.scheme() != QLatin1String("data")) showing_error_page_ = false;
        if (!bridge_) return;
        if (!follows_in_window(url.scheme().toLower().toStdString(), url.host().toStdString(), url.port(), false))
            bridge_->new_document();
    });
    // No second window opens: a page of the app asked for in a new window shows in this one,
    // any other address goes to the system (or nowhere). A request the person did not make
    // goes nowhere.
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
        if (!request.isUserInitiated()) return;
        const QUrl url = request.requestedUrl();
        if (follows_in_window(url.scheme().toLower().toStdString(), url.host().toStdString(), url.port(), false))
            QMetaObject::invokeMethod(
                this, [this, url] { load(url); }, Qt::QueuedConnection);
        else leave_for(url);
    });
}

void AppPage::render_process_ended(RenderProcessTerminationStatus status, int exit_code) {
    // The renderer took its document with it.
    if (bridge_) bridge_->new_document();
    // A render process ends without a fault only when the program shuts down.
    if (status == NormalTerminationStatus) return;
    // While the program quits, no page is made again: the wind-down goes on without this one.
    if (quit_requested()) {
        log::error(kWindowLogTarget, std::string("The window's render process ") + status_name(status) +
                                         " (exit code " + std::to_string(exit_code) + ") while the program quits");
        return;
    }
    const QUrl page = url().isEmpty() ? requestedUrl() : url();
    const bool give_up =
        showing_error_page_ || after_render_end(render_ends_, RenderClock::now()) == AfterRenderEnd::ShowErrorPage;
    log::error(kWindowLogTarget, std::string("The window's render process ") + status_name(status) + " (exit code " +
                                     std::to_string(exit_code) + "); " +
                                     (give_up ? "showing an error page" : "loading the page again"));
    // Not from within the engine's own notice: the next turn of the event loop loads.
    QMetaObject::invokeMethod(
        this,
        [this, page, give_up] {
            if (give_up) {
                show_render_error_page();
            } else if (renew_) {
                renew_(*this, page);
            } else {
                load_after_restart(page);
            }
        },
        Qt::QueuedConnection);
}

void AppPage::load_after_restart(const QUrl& url) {
    restarting_ = true;
    load(url);
}

void AppPage::show_render_error_page() {
    showing_error_page_ = true;
    setHtml(QString::fromUtf8(kRenderErrorPage));
}

void AppPage::check_page_after_restart() {
    const QUrl page = url();
    if (!follows_in_window(page.scheme().toLower().toStdString(), page.host().toStdString(), page.port(), false))
        return;
    runJavaScript(QStringLiteral("typeof window.__NORVANTA__"), QWebEngineScript::MainWorld,
                  [self = QPointer<AppPage>(this), page](const QVariant& type) {
                      if (!self || type.toString() == QLatin1String("object") || self->url() != page) return;
                      log::error(kWindowLogTarget,
                                 "The window's page came back without its page API; showing an error page");
                      self->show_render_error_page();
                  });
}

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) {
    if (!is_main_frame) return true;
    if (!follows_in_window(url.scheme().toLower().toStdString(), url.host().toStdString(), url.port(),
                           type == NavigationTypeTyped)) {
        leave_for(url);
        return false;
    }
    return true;
}

void AppPage::leave_for(const QUrl& url) {
    if (!opener_url_allowed(url.toString(QUrl::FullyEncoded).toStdString())) return;
    if (!input_ || !input_->take_outside_open()) {
        // Without its query: what the page put there may be private.
        log::warn(kWindowLogTarget,
                  "not opened without an action of the person in the window: " +
                      url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toStdString());
        return;
    }
    open_outside(url);
}

}  // namespace norvanta::framework
