#ifndef TESTS_PTYPAIR_H
#define TESTS_PTYPAIR_H

#include "runtimetree.h"
#include "serial.h"

#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/select.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <vector>

// A pseudo-terminal standing in for the RS-485 line: the link opens "/dev/ttySAC1" (a link in
// the runtime tree to the pty's slave side); the test plays the far end on the master side.
// The slave side stays open here too, as the simulator holds it, so the pty outlives a close.
struct PtyPair {
    int master = -1;
    int slave = -1;
    std::string slaveName;
    std::string link;

    explicit PtyPair(const RuntimeTree& tree, const char* device = "/dev/ttySAC1")
    {
        char name[128];
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
            ADD_FAILURE() << "openpty failed";
            return;
        }
        slaveName = name;
        struct termios tio;
        tcgetattr(slave, &tio);
        cfmakeraw(&tio);
        tcsetattr(slave, TCSANOW, &tio);
        link = tree.root() + device;
        unlink(link.c_str());
        if (symlink(name, link.c_str()) != 0)
            ADD_FAILURE() << "cannot link " << link;
    }
    // A line that is gone leaves no link: once closed, its pty number goes to whoever opens a pty
    // next, another test process too, whose line a link left behind would lead to. A link that a
    // newer pair has put in its place is that pair's.
    ~PtyPair()
    {
        char to[128];
        const ssize_t n = readlink(link.c_str(), to, sizeof to - 1);
        if (n > 0 && std::string(to, size_t(n)) == slaveName)
            unlink(link.c_str());
        if (master >= 0)
            ::close(master);
        if (slave >= 0)
            ::close(slave);
    }

    void write(const std::vector<unsigned char>& bytes) const
    {
        if (!bytes.empty() && ::write(master, bytes.data(), bytes.size()) != (ssize_t)bytes.size())
            ADD_FAILURE() << "short write to the pty";
    }
    // Waits, bounded, until bytes written on the master side have reached the line's input,
    // where the link reads them: the pty passes them on from a kernel worker, not at once.
    bool arrived(int waitMs = 10000) const
    {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(slave, &set);
        struct timeval tv = { waitMs / 1000, (waitMs % 1000) * 1000 };
        return select(slave + 1, &set, nullptr, nullptr, &tv) > 0;
    }
    // Everything that arrives within waitMs of the last byte.
    std::vector<unsigned char> read(int waitMs = 200) const
    {
        std::vector<unsigned char> out;
        for (;;) {
            fd_set set;
            FD_ZERO(&set);
            FD_SET(master, &set);
            struct timeval tv = { waitMs / 1000, (waitMs % 1000) * 1000 };
            if (select(master + 1, &set, nullptr, nullptr, &tv) <= 0)
                return out;
            unsigned char buf[512];
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0)
                return out;
            out.insert(out.end(), buf, buf + n);
        }
    }
};

// A reply in two parts with a gap far below the 20 ms that end a reply, however late a loaded
// host runs either side: once the link has read the first part, its own read writes the rest at
// the far end and waits until it is in the line's input, where the receive's wait for more finds
// it. While one lives it is the line's read.
class SplitReply {
public:
    SplitReply(int master, int slave)
    {
        std::lock_guard<std::mutex> g(lock());
        state().master = master;
        state().slave = slave;
        state().rest.clear();
        cp::Serial::setRead(read);
    }
    ~SplitReply() { cp::Serial::setRead(nullptr); }
    // The rest follows once the link has read firstSize bytes from now on.
    static void arm(size_t firstSize, const std::vector<unsigned char>& rest)
    {
        std::lock_guard<std::mutex> g(lock());
        state().first = firstSize;
        state().got = 0;
        state().rest = rest;
    }

private:
    struct State {
        int master = -1;
        int slave = -1;
        size_t first = 0;
        size_t got = 0;
        std::vector<unsigned char> rest;
    };
    static State& state()
    {
        static State s;
        return s;
    }
    static std::mutex& lock()
    {
        static std::mutex m;
        return m;
    }
    static ssize_t read(int fd, void* buf, size_t len)
    {
        const ssize_t n = ::read(fd, buf, len);
        std::vector<unsigned char> rest;
        int master, slave;
        {
            std::lock_guard<std::mutex> g(lock());
            State& s = state();
            if (n > 0 && !s.rest.empty()) {
                s.got += size_t(n);
                if (s.got >= s.first)
                    rest.swap(s.rest);
            }
            master = s.master;
            slave = s.slave;
        }
        if (!rest.empty() && ::write(master, rest.data(), rest.size()) == ssize_t(rest.size())) {
            struct pollfd in = { slave, POLLIN, 0 };
            poll(&in, 1, 10000);
        }
        return n;
    }
};

// The textbook bitwise Modbus CRC, kept apart from the table-driven one under test; the
// low byte goes first on the wire.
inline unsigned modbusCrc(const unsigned char* p, size_t n)
{
    unsigned c = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int b = 0; b < 8; ++b)
            c = (c & 1) ? (c >> 1) ^ 0xA001 : c >> 1;
    }
    return c;
}

inline std::vector<unsigned char> withCrc(std::vector<unsigned char> f, bool swapped = false)
{
    unsigned c = modbusCrc(f.data(), f.size());
    unsigned char lo = c & 0xFF, hi = c >> 8;
    f.push_back(swapped ? hi : lo);
    f.push_back(swapped ? lo : hi);
    return f;
}

#endif
