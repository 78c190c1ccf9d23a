/*
 * norvanta-launch: runs one program of the agent service and holds everything it starts.
 *
 *   norvanta-launch [--detached] [--grace-ms N] -- PROGRAM [ARG...]
 *
 * The launcher is the child subreaper of the program's whole tree: a process the program starts
 * whose parent ends (a relay, a double fork, one that left its session) is handed to the launcher,
 * not to init, so every descendant is either a child of the launcher or of another descendant.
 * The launcher reaps each of them and exits only once it has no child left, relaying the
 * program's own exit status (its exit code, or the signal that ended it). Nothing of the run can
 * outlive it unnoticed, and a signal reaches every process of the tree wherever it stands.
 *
 * Descriptor 3 is a stream socket to the service. The launcher writes one line per event:
 *   started <pid>                the program runs (exec succeeded)
 *   failed <errno>               the program could not be run; the launcher exits with 127
 *   reaped <pid> exit <code>     a process of the tree ended and was reaped
 *   reaped <pid> signal <num>
 * and reads one line per request:
 *   signal <num>                 deliver the signal to every process of the tree once
 *   end <num>                    deliver it to every process of the tree, also to those born later
 *   kill                         SIGKILL every process of the tree, again and again until none is left
 * When the service's end of descriptor 3 closes (the service stopped or died) the whole tree is
 * ended: SIGTERM, then SIGKILL after the grace (--grace-ms, default 3000). With --detached the tree
 * is left to run and the launcher keeps reaping it until it has ended.
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#define CONTROL_FD 3
#define TICK_MS 50
#define MAX_PIDS 65536

static int control_open = 1; /* the service's end of descriptor 3 is still there */

/* Writes a whole line to the service; once the service is gone nothing more is written. */
static void report(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
static void report(const char* fmt, ...) {
    if (!control_open) return;
    char line[128];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    if (n <= 0 || (size_t)n >= sizeof line) return;
    const char* p = line;
    while (n > 0) {
        ssize_t w = write(CONTROL_FD, p, (size_t)n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            control_open = 0;
            return;
        }
        p += w;
        n -= (int)w;
    }
}

static long long now_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

/* A set of pids: the tree as one walk found it, and the ones an ending signal has reached. */
typedef struct {
    pid_t* items;
    size_t count;
    size_t cap;
} PidSet;

static int pidset_has(const PidSet* s, pid_t pid) {
    for (size_t i = 0; i < s->count; i++)
        if (s->items[i] == pid) return 1;
    return 0;
}

static void pidset_add(PidSet* s, pid_t pid) {
    if (s->count == s->cap) {
        size_t cap = s->cap ? s->cap * 2 : 64;
        if (cap > MAX_PIDS) return;
        pid_t* grown = realloc(s->items, cap * sizeof *grown);
        if (!grown) return;
        s->items = grown;
        s->cap = cap;
    }
    s->items[s->count++] = pid;
}

/* Adds the children of every thread of `pid` to `out` (the kernel lists them per thread). */
static void add_children(pid_t pid, PidSet* out) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/task", (int)pid);
    DIR* dir = opendir(path);
    if (!dir) return;
    struct dirent* e;
    while ((e = readdir(dir)) != NULL) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        char file[96];
        snprintf(file, sizeof file, "/proc/%d/task/%d/children", (int)pid, atoi(e->d_name));
        FILE* f = fopen(file, "re");
        if (!f) continue;
        int child;
        while (fscanf(f, "%d", &child) == 1)
            if (child > 0 && !pidset_has(out, child)) pidset_add(out, child);
        fclose(f);
    }
    closedir(dir);
}

/* Every process of the tree as it stands now: the launcher's children, theirs, and so on. */
static void walk_tree(PidSet* out) {
    out->count = 0;
    add_children(getpid(), out);
    for (size_t i = 0; i < out->count; i++) add_children(out->items[i], out);
}

static PidSet tree;
static PidSet reached; /* processes an ending signal has been sent to */
static int ending_signal = 0;
static int killing = 0;
static long long kill_at = -1; /* when the ending turns into SIGKILL (service gone), or -1 */

/* The parent of a process as /proc says now, or -1. */
static pid_t parent_of(pid_t pid) {
    char path[64], text[512];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return -1;
    text[n] = '\0';
    /* The name in parentheses may hold anything: the fields follow the last ')'. */
    char* end = strrchr(text, ')');
    int parent;
    char state;
    if (!end || sscanf(end + 1, " %c %d", &state, &parent) != 2) return -1;
    return parent;
}

/* Signals one process the walk found, only if it is still of the tree. A child of the launcher
 * keeps its pid until the launcher reaps it; a deeper one may be reaped by its own parent at any
 * time and its pid given to another program, so it is pinned first (a pidfd names one process for
 * good) and signalled only while its parent is the launcher or a process of the tree. */
static void signal_member(pid_t pid, int sig) {
    int fd = (int)syscall(SYS_pidfd_open, pid, 0);
    if (fd < 0) {
        if (errno == ENOSYS) kill(pid, sig);
        return;
    }
    pid_t parent = parent_of(pid);
    struct pollfd ended = {fd, POLLIN, 0};
    /* Still running after its parent was read: the parent read was this process's. */
    int running = poll(&ended, 1, 0) == 0;
    if (running && (parent == getpid() || pidset_has(&tree, parent)))
        if (syscall(SYS_pidfd_send_signal, fd, sig, NULL, 0) != 0 && errno == ENOSYS) kill(pid, sig);
    close(fd);
}

static void signal_tree(int sig, int only_new) {
    walk_tree(&tree);
    for (size_t i = 0; i < tree.count; i++) {
        pid_t pid = tree.items[i];
        if (only_new && pidset_has(&reached, pid)) continue;
        signal_member(pid, sig);
        if (only_new) pidset_add(&reached, pid);
    }
}

static void begin_ending(int sig) {
    if (sig == SIGKILL) {
        killing = 1;
        signal_tree(SIGKILL, 0);
        return;
    }
    ending_signal = sig;
    reached.count = 0;
    signal_tree(sig, 1);
}

/* Handles the complete lines of a request buffer; returns how many bytes were used. */
static size_t handle_requests(char* buf, size_t len) {
    size_t used = 0;
    for (;;) {
        char* nl = memchr(buf + used, '\n', len - used);
        if (!nl) break;
        *nl = '\0';
        const char* line = buf + used;
        int sig;
        if (sscanf(line, "signal %d", &sig) == 1 && sig > 0 && sig < NSIG) signal_tree(sig, 0);
        else if (sscanf(line, "end %d", &sig) == 1 && sig > 0 && sig < NSIG) begin_ending(sig);
        else if (strcmp(line, "kill") == 0) begin_ending(SIGKILL);
        used = (size_t)(nl - buf) + 1;
    }
    return used;
}

static void reset_signals(void) {
    for (int sig = 1; sig < NSIG; sig++)
        if (sig != SIGKILL && sig != SIGSTOP) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, NULL);
}

/* Ends the launcher the way the program ended, so its parent reads the program's status. */
static void relay(int have_status, int status) {
    if (!have_status) _exit(1);
    if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
    int sig = WTERMSIG(status);
    struct rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    reset_signals();
    kill(getpid(), sig);
    _exit(128 + sig);
}

static void usage(void) {
    fputs("usage: norvanta-launch [--detached] [--grace-ms N] -- PROGRAM [ARG...]\n", stderr);
    _exit(125);
}

int main(int argc, char** argv) {
    int detached = 0;
    long grace_ms = 3000;
    int i = 1;
    for (; i < argc; i++) {
        if (strcmp(argv[i], "--detached") == 0) detached = 1;
        else if (strcmp(argv[i], "--grace-ms") == 0 && i + 1 < argc) grace_ms = strtol(argv[++i], NULL, 10);
        else if (strcmp(argv[i], "--") == 0) {
            i++;
            break;
        } else usage();
    }
    if (i >= argc) usage();
    if (fcntl(CONTROL_FD, F_GETFD) < 0) control_open = 0;
    else fcntl(CONTROL_FD, F_SETFD, FD_CLOEXEC);

    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        perror("norvanta-launch: PR_SET_CHILD_SUBREAPER");
        _exit(125);
    }
    /* The launcher answers only to its service: signals sent to it (a process of the tree
     * signalling its session, a terminal) do not end it while the tree still runs. */
    int ignored[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU};
    for (size_t k = 0; k < sizeof ignored / sizeof *ignored; k++) signal(ignored[k], SIG_IGN);
    sigset_t chld;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    sigprocmask(SIG_BLOCK, &chld, NULL);
    int sfd = signalfd(-1, &chld, SFD_CLOEXEC | SFD_NONBLOCK);
    if (sfd < 0) {
        perror("norvanta-launch: signalfd");
        _exit(125);
    }

    int exec_pipe[2];
    if (pipe2(exec_pipe, O_CLOEXEC) != 0) {
        perror("norvanta-launch: pipe");
        _exit(125);
    }
    pid_t program = fork();
    if (program < 0) {
        report("failed %d\n", errno);
        _exit(127);
    }
    if (program == 0) {
        setpgid(0, 0);
        reset_signals();
        close(CONTROL_FD);
        execvp(argv[i], argv + i);
        int err = errno;
        ssize_t ignored_write = write(exec_pipe[1], &err, sizeof err);
        (void)ignored_write;
        _exit(127);
    }
    close(exec_pipe[1]);
    int exec_errno = 0;
    ssize_t got;
    do got = read(exec_pipe[0], &exec_errno, sizeof exec_errno);
    while (got < 0 && errno == EINTR);
    close(exec_pipe[0]);
    if (got == (ssize_t)sizeof exec_errno) {
        report("failed %d\n", exec_errno);
        waitpid(program, NULL, 0);
        _exit(127);
    }
    report("started %d\n", (int)program);

    /* The launcher's own copies of the program's input and output are let go, so they close
     * once the processes of the tree are done with them. */
    int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_fd >= 0) {
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
        if (null_fd > 2) close(null_fd);
    }

    int have_status = 0;
    int program_status = 0;
    char requests[4096];
    size_t pending = 0;
    for (;;) {
        /* Reap whatever has ended; with no child left, the whole tree is gone. */
        for (;;) {
            int status;
            pid_t pid = waitpid(-1, &status, WNOHANG | __WALL);
            if (pid > 0) {
                if (WIFEXITED(status)) report("reaped %d exit %d\n", (int)pid, WEXITSTATUS(status));
                else report("reaped %d signal %d\n", (int)pid, WTERMSIG(status));
                if (pid == program) {
                    have_status = 1;
                    program_status = status;
                }
                continue;
            }
            if (pid < 0 && errno == EINTR) continue;
            if (pid < 0 && errno == ECHILD) relay(have_status, program_status);
            break;
        }
        if (kill_at >= 0 && now_ms() >= kill_at) {
            kill_at = -1;
            begin_ending(SIGKILL);
        }
        if (killing) signal_tree(SIGKILL, 0);
        else if (ending_signal) signal_tree(ending_signal, 1);

        struct pollfd fds[2] = {{sfd, POLLIN, 0}, {control_open ? CONTROL_FD : -1, POLLIN, 0}};
        int timeout = (killing || ending_signal || kill_at >= 0) ? TICK_MS : -1;
        if (poll(fds, 2, timeout) < 0 && errno != EINTR) timeout = TICK_MS;
        if (fds[0].revents & POLLIN) {
            struct signalfd_siginfo info;
            while (read(sfd, &info, sizeof info) > 0) {}
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = read(CONTROL_FD, requests + pending, sizeof requests - 1 - pending);
            if (n > 0) {
                pending += (size_t)n;
                size_t used = handle_requests(requests, pending);
                memmove(requests, requests + used, pending - used);
                pending -= used;
                if (pending == sizeof requests - 1) pending = 0; /* a line too long is dropped */
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                control_open = 0;
                if (!detached && !killing) {
                    if (ending_signal != SIGTERM) begin_ending(SIGTERM);
                    kill_at = now_ms() + (grace_ms > 0 ? grace_ms : 0);
                }
            }
        }
    }
}
