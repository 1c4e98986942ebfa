/*
 * Runs two kinds of Modbus RTU slave on a pty file descriptor, each on its own thread, so master
 * code can be driven end to end. LibmodbusSlave lets libmodbus receive and answer from a shared
 * register map. ScriptedSlave hands each received burst of bytes to a test callback, which writes
 * raw bytes back through send(). Both threads wake at least every 20 ms to check their stop flag,
 * so the destructors can set it and join promptly. Counters and the list of seen requests are
 * shared with the test thread through atomics or a mutex.
 */
#ifndef TESTS_MODBUSSLAVES_H
#define TESTS_MODBUSSLAVES_H

#include <atomic>
#include <functional>
#include <modbus.h>
#include <mutex>
#include <sys/select.h>
#include <thread>
#include <unistd.h>
#include <vector>

typedef std::vector<unsigned char> Bytes;

// Returns false both on timeout and on a select error. For example, 1500 ms becomes a timeout of 1
// s and 500000 µs.
inline bool waitInput(int fd, int ms)
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    struct timeval tv = { ms / 1000, (ms % 1000) * 1000 };
    return select(fd + 1, &set, nullptr, nullptr, &tv) > 0;
}

// libmodbus as an independent RTU slave on the master side of a pty.
class LibmodbusSlave {
public:
    modbus_mapping_t* map;
    std::mutex lock;          // hold while changing the map between polls
    // When set, requests are still received and consumed but no reply is sent, so the master sees
    // a timeout.
    std::atomic<bool> mute{ false };

    LibmodbusSlave(int fd, int slave)
    {
        // The device path is not used: the pty descriptor is attached as the context's socket
        // instead.
        ctx_ = modbus_new_rtu("/dev/null", 19200, 'N', 8, 1);
        modbus_set_slave(ctx_, slave);
        modbus_set_socket(ctx_, fd);
        // 64 coils, 64 discrete inputs, 0x2100 holding registers and 512 input registers, all
        // readable and writable by tests through map.
        map = modbus_mapping_new(64, 64, 0x2100, 512);
        thread_ = std::thread([this] { loop(); });
    }
    ~LibmodbusSlave()
    {
        // The thread is joined before the map and context are freed, since the loop uses both.
        stop_ = true;
        thread_.join();
        modbus_mapping_free(map);
        modbus_free(ctx_);
    }

private:
    void loop()
    {
        uint8_t q[MODBUS_RTU_MAX_ADU_LENGTH];
        while (!stop_) {
            // The 20 ms wait bounds how long a set stop_ goes unnoticed.
            if (!waitInput(modbus_get_socket(ctx_), 20))
                continue;
            int rc = modbus_receive(ctx_, q);
            if (rc > 0 && !mute) {
                // Taken only around the reply, so a test holding lock delays one answer and never
                // sees a half-updated map used.
                std::lock_guard<std::mutex> g(lock);
                modbus_reply(ctx_, q, rc, map);
            }
        }
    }

    modbus_t* ctx_;
    std::thread thread_;
    std::atomic<bool> stop_{ false };
};

// A slave that answers each request with what a test tells it, byte for byte: what libmodbus
// would never send (swapped CRC, wrong byte counts, replies in pieces, stale echoes).
class ScriptedSlave {
public:
    // Called on the slave thread with all bytes of one request. It answers by calling slave.send
    // zero or more times.
    typedef std::function<void(const Bytes& request, ScriptedSlave& slave)> Handler;

    ScriptedSlave(int fd, Handler h) : fd_(fd), handler_(h)
    {
        thread_ = std::thread([this] { loop(); });
    }
    ~ScriptedSlave()
    {
        stop_ = true;
        thread_.join();
    }

    void send(const Bytes& b)
    {
        // A partial or failed write is not retried, but the send still counts.
        if (!b.empty() && write(fd_, b.data(), b.size()) != (ssize_t)b.size()) {
        }
        if (!b.empty())
            ++sends_;
    }
    int requests() const { return requests_; }
    // Requests whose handler has returned, and the answers sent so far.
    int handled() const { return handled_; }
    int sends() const { return sends_; }
    // Returns a copy taken under the lock, so the caller can iterate it while the thread keeps
    // appending.
    std::vector<Bytes> seen()
    {
        std::lock_guard<std::mutex> g(lock_);
        return seen_;
    }

private:
    void loop()
    {
        while (!stop_) {
            if (!waitInput(fd_, 20))
                continue;
            Bytes req;
            // Keeps reading while more bytes arrive within 5 ms, so a request split across several
            // reads is handed over as one burst.
            do {
                unsigned char buf[512];
                ssize_t n = read(fd_, buf, sizeof buf);
                if (n <= 0)
                    break;
                req.insert(req.end(), buf, buf + n);
            } while (waitInput(fd_, 5));
            {
                std::lock_guard<std::mutex> g(lock_);
                seen_.push_back(req);
            }
            // requests_ rises before the handler runs and handled_ after it returns, so a test can
            // wait on handled() to know every answer for a request has been written.
            ++requests_;
            handler_(req, *this);
            ++handled_;
        }
    }

    int fd_;
    Handler handler_;
    std::thread thread_;
    std::atomic<bool> stop_{ false };
    std::atomic<int> requests_{ 0 };
    std::atomic<int> handled_{ 0 };
    std::atomic<int> sends_{ 0 };
    std::mutex lock_;
    std::vector<Bytes> seen_;
};

#endif
