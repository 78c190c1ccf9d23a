/*
 * Reads /proc afresh on each call and keeps nothing between calls. read_process parses one
 * process, list_processes applies it to the numeric folders of /proc, and descendants_of works
 * purely on such a list, so its answer is as old as that snapshot. A process can end between two
 * reads; its files then read as empty, which becomes nullopt, false or -1.
 */
#include "processes.h"

#include <QDir>
#include <QFile>

#include <set>

namespace e2e {

namespace {

QByteArray read_all(pid_t pid, const char* name) {
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

std::optional<ProcessEntry> read_process(pid_t pid) {
    const QByteArray stat = read_all(pid, "stat");
    // "pid (name) state ppid pgrp session ...": the name may hold blanks and parentheses, so the
    // fields are read after its last ')'.
    const auto close = stat.lastIndexOf(')');
    if (close < 0) return std::nullopt;
    // Skips ") " after the name: "7 (a) b) S 1 7 7" gives S, 1, 7, 7.
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 4 || fields[0].isEmpty()) return std::nullopt;
    ProcessEntry entry;
    entry.pid = pid;
    entry.state = fields[0][0];
    entry.parent = pid_t(fields[1].toLong());
    entry.group = pid_t(fields[2].toLong());
    entry.session = pid_t(fields[3].toLong());
    QByteArray command = read_all(pid, "cmdline");
    // Each argument ends in a NUL; dropping the last turns "ls\0-l\0" into "ls -l" without a
    // trailing blank.
    if (command.endsWith('\0')) command.chop(1);
    entry.command = command.replace('\0', ' ').toStdString();
    return entry;
}

std::vector<ProcessEntry> list_processes() {
    std::vector<ProcessEntry> all;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = pid_t(name.toLong(&number));
        if (!number) continue;
        if (auto entry = read_process(pid)) all.push_back(std::move(*entry));
    }
    return all;
}

bool is_running(pid_t pid) {
    auto entry = read_process(pid);
    return entry && entry->state != 'Z' && entry->state != 'X';
}

bool environment_points_into(pid_t pid, const std::string& folder) {
    const QByteArray inside = "=" + QByteArray::fromStdString(folder) + "/";
    for (const QByteArray& entry : read_all(pid, "environ").split('\0')) {
        const auto equals = entry.indexOf('=');
        // Only a value that begins with the folder counts: for /tmp/a, "X=/tmp/a/b" matches,
        // "X=/tmp/a" and "X=/tmp/ab/c" do not.
        if (equals > 0 && entry.mid(equals).startsWith(inside)) return true;
    }
    return false;
}

long status_kib(pid_t pid, const std::string& field) {
    // The colon makes the whole field name match, not just a prefix of a longer one.
    const QByteArray key = QByteArray::fromStdString(field) + ":";
    for (const QByteArray& line : read_all(pid, "status").split('\n'))
        if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').first().toLong();
    return -1;
}

std::vector<ProcessEntry> descendants_of(pid_t ancestor, const std::vector<ProcessEntry>& all) {
    std::set<pid_t> family{ancestor};
    std::vector<ProcessEntry> found;
    // A parent is listed before its children only by chance: repeat until nothing new is found.
    for (bool grew = true; grew;) {
        grew = false;
        for (const ProcessEntry& entry : all) {
            // Skipping known pids keeps the ancestor out of the result and ends the loop. With 30
            // (parent 20) listed before 20 (parent 10), ancestor 10 gains 20, then 30 on the next
            // pass.
            if (family.count(entry.pid) || !family.count(entry.parent)) continue;
            family.insert(entry.pid);
            found.push_back(entry);
            grew = true;
        }
    }
    return found;
}

}  // namespace e2e
