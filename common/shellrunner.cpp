#include "shellrunner.h"
#include "syspath.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Words of a command line, split at blanks and shell punctuation, quotes removed.
std::vector<std::string> words(const std::string& cmd, std::vector<bool>* segmentStart)
{
    std::vector<std::string> out;
    std::string cur;
    bool startNext = true;
    char quote = 0;
    auto flush = [&]() {
        if (!cur.empty()) {
            out.push_back(cur);
            segmentStart->push_back(startNext);
            startNext = false;
            cur.clear();
        }
    };
    for (char c : cmd) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                cur += c;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ';' || c == '&' || c == '|' || c == '\n' || c == '(' || c == ')' || c == '`') {
            flush();
            startNext = true;
        } else if (c == ' ' || c == '\t' || c == '<' || c == '>') {
            flush();
        } else {
            cur += c;
        }
    }
    flush();
    return out;
}

std::string baseName(const std::string& w)
{
    size_t p = w.rfind('/');
    return p == std::string::npos ? w : w.substr(p + 1);
}

bool underRoot(const std::string& path, const std::string& root)
{
    return !root.empty() && path.compare(0, root.size(), root) == 0
        && (path.size() == root.size() || path[root.size()] == '/');
}

// Paths a file command may name besides the root: the shell's own tools and the bit bucket.
bool harmlessPath(const std::string& w)
{
    static const char* const prefixes[] = { "/bin/", "/usr/bin/", "/dev/null" };
    for (const char* p : prefixes)
        if (w.compare(0, strlen(p), p) == 0)
            return true;
    return false;
}

bool outsideRoot(const std::string& cmd)
{
    std::vector<bool> starts;
    std::vector<std::string> ws = words(cmd, &starts);
    std::string root = SysPath::root();
    for (const std::string& w : ws) {
        // Absolute paths, also inside an assignment or option such as of=/dev/x.
        size_t slash = w.find('/');
        if (slash == std::string::npos)
            continue;
        if (slash != 0 && w[slash - 1] != '=')
            continue;
        std::string path = w.substr(slash);
        if (!harmlessPath(path) && !underRoot(path, root))
            return true;
    }
    return false;
}

void record(const std::string& cmd)
{
    std::string path = ShellRunner::logPath();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) {
        printf("ShellRunner::run cannot record to %s\n", path.c_str());
        return;
    }
    std::string line = cmd + "\n";
    ssize_t n = ::write(fd, line.data(), line.size());
    (void)n;
    ::close(fd);
}

// What the board would answer to a recorded command: 0, or a failure (exit status 1, as
// system() gives it) when a line of "commands.fail" under the root begins the command. A test
// or the simulated cabinet writes that file to see a refused date or address handled.
int hostResult(const std::string& cmd)
{
    std::string root = SysPath::root();
    if (root.empty())
        return 0;
    FILE* f = fopen((root + "/commands.fail").c_str(), "r");
    if (!f)
        return 0;
    char line[512];
    int result = 0;
    while (!result && fgets(line, sizeof line, f)) {
        size_t n = strcspn(line, "\r\n");
        if (n > 0 && cmd.compare(0, n, line, n) == 0)
            result = 1 << 8;
    }
    fclose(f);
    return result;
}

// As system() runs it, but the command starts with no signal blocked: system() hands on the
// caller's mask, and the panel blocks SIGINT, SIGTERM and SIGHUP for its own handling, so tar,
// the calibration and the screenshot tool would ignore them.
int execute(const std::string& cmd)
{
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    char* argv[] = { const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(cmd.c_str()), nullptr };
    pid_t pid = -1;
    const int err = posix_spawn(&pid, "/bin/sh", nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (err != 0) {
        printf("ShellRunner::run cannot start the shell: %s\n", strerror(err));
        return -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            printf("ShellRunner::run lost the shell: %s\n", strerror(errno));
            return -1;
        }
    }
    return status;
}

} // namespace

bool ShellRunner::changesMachine(const std::string& command)
{
    static const char* const tools[] = { "reboot", "halt", "poweroff", "shutdown", "date", "hwclock",
        "ifconfig", "route", "ip", "mdev", "ts_calibrate", "gsnap", "mount", "umount", "insmod",
        "rmmod", "modprobe", "ethtool" };
    std::vector<bool> starts;
    std::vector<std::string> ws = words(command, &starts);
    for (size_t i = 0; i < ws.size(); ++i) {
        if (starts[i]) {
            std::string b = baseName(ws[i]);
            for (const char* t : tools)
                if (b == t)
                    return true;
        }
        if (ws[i].compare(0, 5, "/etc/") == 0 || ws[i] == "/etc")
            return true;
    }
    return false;
}

std::string ShellRunner::logPath()
{
    std::string root = SysPath::root();
    return root.empty() ? std::string("commands.log") : root + "/commands.log";
}

int ShellRunner::run(const std::string& command)
{
#ifdef STATIONPANEL_BOARD
    return execute(command);
#else
    if (changesMachine(command) || outsideRoot(command)) {
        record(command);
        return hostResult(command);
    }
    return execute(command);
#endif
}
