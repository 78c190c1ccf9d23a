#include "desktop_windows.h"

#include <QProcess>
#include <QStringList>

namespace e2e {

bool window_titled(const std::string& title) {
    QProcess tree;
    tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    if (!tree.waitForFinished(20000)) return false;
    return tree.readAllStandardOutput().toStdString().find("\"" + title + "\"") != std::string::npos;
}

}  // namespace e2e
