#include "native/desktop_auth/auth_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineView>

#include <sys/stat.h>

#include "core/env.h"
#include "native/desktop_auth/session_rules.h"

namespace norvanta::desktop_auth {
namespace {

constexpr const char* kProfileName = "norvanta-desktop-auth";

// Loads nothing: with a handler in place, a redirect to the callback scheme becomes a
// navigation that the session page sees (and ends the session on) instead of an
// address handed to other programs.
class CallbackSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override { job->fail(QWebEngineUrlRequestJob::RequestDenied); }
};

// The session's own profile, kept for the life of the application so that the sign-in
// provider's cookies persist between sessions.
QWebEngineProfile* session_profile() {
    auto* app = QCoreApplication::instance();
    if (auto* existing = app->findChild<QWebEngineProfile*>(QLatin1String(kProfileName), Qt::FindDirectChildrenOnly))
        return existing;
    const QString folder = QString::fromStdString(xdg_folder(env_value("XDG_DATA_HOME"), QDir::homePath().toStdString(),
                                                             "/.local/share")) +
                           QStringLiteral("/norvanta/desktop-auth");
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    auto* profile = new QWebEngineProfile(QLatin1String(kProfileName), app);
    profile->setObjectName(QLatin1String(kProfileName));
    profile->setPersistentStoragePath(folder + QStringLiteral("/storage"));
    profile->setCachePath(folder + QStringLiteral("/cache"));
    return profile;
}

bool is_web_scheme(const QString& scheme) {
    return scheme == QLatin1String("https") || scheme == QLatin1String("http") || scheme == QLatin1String("about") ||
           scheme == QLatin1String("data") || scheme == QLatin1String("blob");
}

class AuthWindow;

// The page of the session: every navigation (links, redirects, scripts, new windows)
// passes through here; reaching the callback scheme ends the session.
class AuthPage : public QWebEnginePage {
public:
    AuthPage(QWebEngineProfile* profile, AuthWindow* window, std::string scheme)
        : QWebEnginePage(profile, nullptr), window_(window), scheme_(std::move(scheme)) {}

    bool check(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override { return check(url); }
    QWebEnginePage* createWindow(WebWindowType) override;

private:
    AuthWindow* window_;
    std::string scheme_;
};

// A new window the sign-in page asks for: its first navigation is checked and then
// loaded in the session's own view.
class PopupPage : public QWebEnginePage {
public:
    PopupPage(QWebEngineProfile* profile, AuthPage* owner) : QWebEnginePage(profile, owner), owner_(owner) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        if (owner_->check(url)) owner_->setUrl(url);
        deleteLater();
        return false;
    }

private:
    AuthPage* owner_;
};

class AuthWindow : public QDialog {
public:
    AuthWindow(QWidget* parent, std::function<void(std::string)> done) : QDialog(parent), done_(std::move(done)) {
        setObjectName(QStringLiteral("norvanta-desktop-auth"));
        setWindowTitle(QStringLiteral("Sign in"));
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
        resize(520, 720);
    }

    void open_session(const QUrl& start, const std::string& scheme) {
        QWebEngineProfile* profile = session_profile();
        const QByteArray scheme_name = QByteArray::fromStdString(scheme).toLower();
        if (profile->urlSchemeHandler(scheme_name) == nullptr)
            profile->installUrlSchemeHandler(scheme_name, new CallbackSchemeHandler(profile));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        view_ = new QWebEngineView(this);
        page_ = new AuthPage(profile, this, scheme);
        page_->setParent(view_);
        view_->setPage(page_);
        layout->addWidget(view_);
        QObject::connect(page_, &QWebEnginePage::renderProcessTerminated, this,
                         [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                             if (status != QWebEnginePage::NormalTerminationStatus) finish("err:failed");
                         });
        show();
        raise();
        activateWindow();
        page_->setUrl(start);
    }

    void finish(std::string reply) {
        if (!done_) return;
        auto done = std::move(done_);
        done_ = nullptr;
        done(std::move(reply));
        // Leave the page's own signal handling before the window goes away.
        QMetaObject::invokeMethod(
            this, [this] { close(); }, Qt::QueuedConnection);
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        finish("err:cancelled");
        QDialog::closeEvent(event);
    }
    void reject() override {
        finish("err:cancelled");
        QDialog::reject();
    }

private:
    std::function<void(std::string)> done_;
    QWebEngineView* view_ = nullptr;
    AuthPage* page_ = nullptr;
};

bool AuthPage::check(const QUrl& url) {
    const QString scheme = url.scheme();
    if (reaches_callback(scheme.toStdString(), scheme_)) {
        window_->finish("ok:" + url.toString(QUrl::FullyEncoded).toStdString());
        return false;
    }
    // Only web pages load here; nothing is handed to other programs.
    return is_web_scheme(scheme.toLower());
}

QWebEnginePage* AuthPage::createWindow(WebWindowType) { return new PopupPage(profile(), this); }

QWidget* main_window() {
    if (QWidget* active = QApplication::activeWindow()) return active;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->isWindow()) return widget;
    return nullptr;
}

}  // namespace

std::function<void()> start_desktop_auth_session(const QUrl& start_url, const std::string& callback_scheme,
                                                 std::function<void(std::string)> done) {
    auto* window = new AuthWindow(main_window(), std::move(done));
    window->open_session(start_url, callback_scheme);
    return [window = QPointer<AuthWindow>(window)] {
        if (window) window->close();
    };
}

}  // namespace norvanta::desktop_auth
