#ifndef CP_SERIAL_H
#define CP_SERIAL_H

#include <stdint.h>
#include <sys/types.h>

struct serial_struct;
struct termios;

namespace cp {

// The one RS-485 line of the AC/DC link: a raw-mode tty with time-limited whole-buffer
// receive and send. It does no framing; every module connection shares one object.
class Serial {
public:
    // The custom-divisor ioctls (TIOCGSERIAL / TIOCSSERIAL) go through this hook so that tests
    // can check their arguments; null restores the real ioctl.
    typedef int (*IoctlFn)(int fd, unsigned long request, struct serial_struct* info);
    static void setIoctl(IoctlFn fn);
    // Likewise the final tcsetattr: a pty forces 8 data bits without parity, so a test sees
    // the requested character format only here.
    typedef int (*TcsetattrFn)(int fd, int actions, const struct termios* tio);
    static void setTcsetattr(TcsetattrFn fn);
    // And the reads of recv, so that a test can make one fail in the middle of a reply.
    typedef ssize_t (*ReadFn)(int fd, void* buf, size_t len);
    static void setRead(ReadFn fn);
    // And the writes of send, so that a test can have its far end act on a request before the
    // reply wait starts.
    typedef ssize_t (*WriteFn)(int fd, const void* buf, size_t len);
    static void setWrite(WriteFn fn);

    Serial(const char* device, const char* settings, int timeoutMs, int delayMs);
    virtual ~Serial();

    int open();
    void close();
    int setInternal();
    int change(const char* settings, int timeoutMs, int delayMs);
    int waitReadable(int ms);
    int waitWritable(int ms);
    // Drops whatever the line holds unread, such as a reply that came after its time-out.
    void discardInput();
    // A request of this line got no reply it could accept: its reply may still come. The next
    // settle() waits for it.
    void markUnanswered();
    // A request of this line was refused with an exception. That is the module's whole answer,
    // unless the request before it, to the same node and function, went unanswered: the
    // exception may then be that one's late answer, with this request's own reply still to
    // come, and it counts as no answer.
    void markRefused();
    // Before a request: after an unanswered one, waits until the line has been quiet for the
    // late-reply window, dropping what comes meanwhile; then drops what the line holds. A reply
    // later than its time-out plus the window can still meet a later request.
    void settle();
    // Whether the next settle() waits for a late reply first.
    bool awaitingLateReply() const { return m_unanswered; }
    // The late-reply window: the response time-out (none without one).
    int lateReplyWindow() const { return m_timeout > 0 ? m_timeout : 0; }
    int recv(char* buf, int len);
    int send(const char* buf, int len);
    int getDelay() { return m_delay; }
    int getBaudrate() { return m_baudrate; }
    bool isOpen() const { return m_fd >= 0; }

private:
    Serial(const Serial&) = delete;
    Serial& operator=(const Serial&) = delete;
    int openDevice();
    int waitReady(int ms, bool forWrite);
    int setCustomDivisor(int baud);

    char m_device[128];
    char m_settings[128];
    int m_timeout;
    int m_delay;
    int m_fd;
    int m_baudrate;
    bool m_unanswered;
    int m_request;            // node and function of the request now on the line
    int m_owed;               // node and function of an unanswered request right before it, else -1
    int64_t m_quietSince;   // monotonic ms: the end of the unanswered request's wait, or the last byte since
};

}

#endif
