/*
 * Reads and writes the clipboard as text, with the Qt calls made inside a lambda given to
 * host.run_on_main_thread. The lambda reports back through local variables it captures by
 * reference, so it must have finished by the time run_on_main_thread returns.
 */
#include "agent/desktop/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace norvanta {
namespace {

constexpr const char* kNoClipboard = "no clipboard is available (the application has no display connection)";

QClipboard* application_clipboard() {
    // The cast fails both when there is no application object and when it is a plain
    // QCoreApplication. In either case QGuiApplication::clipboard() must not be called.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
    return QGuiApplication::clipboard();
}

}  // namespace

Result<Json> get_local_clipboard(AppHost& host) {
    // Tells a missing clipboard from an empty one: content is "" in both cases, but only the
    // missing one leaves this false and ends in an error.
    bool available = false;
    std::string content;
    host.run_on_main_thread([&] {
        QClipboard* clipboard = application_clipboard();
        if (clipboard == nullptr) return;
        available = true;
        content = clipboard->text(QClipboard::Clipboard).toStdString();
    });
    if (!available) return fail(std::string("clipboard_read_failed:") + kNoClipboard);
    return Json{{"content", content}, {"ok", true}};
}

Result<Json> set_local_clipboard(AppHost& host, const std::string& content) {
    bool available = false;
    host.run_on_main_thread([&] {
        QClipboard* clipboard = application_clipboard();
        if (clipboard == nullptr) return;
        // Set before the write: it says that a clipboard was there, not that the text was taken
        // over.
        available = true;
        clipboard->setText(QString::fromStdString(content), QClipboard::Clipboard);
    });
    if (!available) return fail(std::string("clipboard_write_failed:") + kNoClipboard);
    return Json{{"ok", true}};
}

}  // namespace norvanta
