/*
 * Searches xwininfo's window tree for the title in quotes, so that a longer title merely
 * containing it does not match.
 */
#include "desktop_windows.h"

#include <QProcess>
#include <QStringList>

namespace e2e {

bool window_titled(const std::string& title, const std::string& display) {
    QProcess tree;
    QStringList arguments{QStringLiteral("-root"), QStringLiteral("-tree")};
    if (!display.empty()) arguments << QStringLiteral("-display") << QString::fromStdString(display);
    tree.start(QStringLiteral("xwininfo"), arguments);
    // A missing tool or a timeout counts as no window.
    if (!tree.waitForFinished(20000)) return false;
    return tree.readAllStandardOutput().toStdString().find("\"" + title + "\"") != std::string::npos;
}

}  // namespace e2e
