/*
 * Turns the toolkit's warning about a refused thread into a failed Status. The handler notes the
 * warning in a thread-local, which the start under way on that same thread reads back, so the
 * handler must be installed before the first start.
 */
#include "lib/thread_start.h"

#include <QtGlobal>
#include <optional>
#include <string>

namespace norvanta {
namespace {

QtMessageHandler g_before = nullptr;

// The refusal the toolkit reported on this thread during the start under way.
thread_local std::optional<std::string> t_refused;

bool reports_a_refused_thread(const QString& message) {
    return message.startsWith(QStringLiteral("QThread::start: Thread creation error")) ||
           message.startsWith(QStringLiteral("QThread::start: Thread stack size error"));
}

void running_message_handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (reports_a_refused_thread(message)) t_refused = message.toStdString();
    if (g_before) g_before(type, context, message);
}

}  // namespace

void install_running_message_handler() {
    QtMessageHandler before = qInstallMessageHandler(running_message_handler);
    // On a second install the previous handler is this one; keeping it would make it call itself
    // without end.
    if (before != running_message_handler) g_before = before;
}

Status start_on_pool(QThreadPool& pool, std::function<void()> work) {
    // Drops a note left by some other thread start on this thread.
    t_refused.reset();
    pool.start(std::move(work));
    if (!t_refused) return ok_status();
    std::string message = std::move(*t_refused);
    t_refused.reset();
    return fail(message);
}

}  // namespace norvanta
