#include "stand_in_opener.h"

#include <sys/stat.h>

#include <QFile>
#include <algorithm>
#include <cstdlib>

namespace e2e {

StandInOpener::StandInOpener(const Sandbox& sandbox, const std::string& also_runs)
    : folder_(sandbox.root + "/opener"), log_(sandbox.root + "/opener.log") {
    mkdir(folder_.c_str(), 0700);
    QFile script(QString::fromStdString(folder_ + "/xdg-open"));
    script.open(QIODevice::WriteOnly);
    script.write(QByteArray::fromStdString("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + log_ + "'\n" + also_runs + "\n"));
    script.close();
    chmod((folder_ + "/xdg-open").c_str(), 0700);
}

std::pair<std::string, std::string> StandInOpener::path_entry() const {
    const char* path = std::getenv("PATH");
    return {"PATH", folder_ + ":" + (path ? path : "/usr/bin:/bin")};
}

std::string StandInOpener::log() const {
    QFile file(QString::fromStdString(log_));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

int StandInOpener::opened() const {
    const std::string text = log();
    return int(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace e2e
