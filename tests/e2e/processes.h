// The machine's processes as /proc shows them: the one place the in-window tests read it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct ProcessEntry {
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t group = 0;
    pid_t session = 0;
    char state = '?';     // 'R', 'S', ... ; 'Z' and 'X' have ended
    std::string command;  // the command line, its arguments joined by blanks
};

// One process, or nullopt once it is gone.
std::optional<ProcessEntry> read_process(pid_t pid);

// Every process that can be read now.
std::vector<ProcessEntry> list_processes();

// True while `pid` runs (a process that ended but was not yet reaped counts as ended).
bool is_running(pid_t pid);

// True when a value of the process's environment lies inside `folder`.
bool environment_points_into(pid_t pid, const std::string& folder);

// A "<field>:" line of /proc/<pid>/status in KiB ("VmRSS", "RssAnon", ...); -1 when unreadable.
long status_kib(pid_t pid, const std::string& field);

// The processes in `all` below `ancestor` (children, their children, ...).
std::vector<ProcessEntry> descendants_of(pid_t ancestor, const std::vector<ProcessEntry>& all);

}  // namespace e2e
