/*
 * Keeps a Modbus TCP link to a PV inverter and uses it to set the inverter's power limit, start
 * and stop it, and read its measurements and state. The connect is non-blocking: openPvmbs starts
 * it, and servicePvLink, called repeatedly, finishes it, retries 3 s after a failure and reads
 * once a second while connected. Every exchange is a pvRequest followed by a pvAnswer into the
 * shared pvBuffer, which PvReply then parses into pvValues. connect_pv_err is the single failure
 * path: it closes the socket, clears pvConnected and schedules the next attempt.
 */
#include "energythread.h"
#include "monitorset.h"
#include "pvreply.h"
#include "saturate.h"
#include "timeseam.h"

#include <arpa/inet.h>
#include <errno.h>
#include <math.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/select.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

// The PV inverter link: Modbus TCP requests of 12 bytes, answers matched by the first byte of
// their transaction identifier.

namespace {
enum { GATE_MS = 30000, RETRY_MS = 3000, READ_PERIOD_MS = 1000, REG_POWER_LIMIT = 612, REG_START = 900,
    REG_STOP = 901, TID_POWER_LIMIT = 0x0000, TID_START_STOP = 0x0200, TID_MEASUREMENTS = 0x0100,
    TID_STATE = 0x0D00, FC_READ_HOLDING = 3, FC_READ_INPUT = 4, FC_WRITE_SINGLE = 6, MEASUREMENT_REG = 200,
    MEASUREMENT_COUNT = 50, STATE_COUNT = 15 };

// The gate is open when 30 s have passed since the last attempt, or there was none.
bool gateOpen(int64_t last, int64_t now)
{
    return last < 0 || now - last >= GATE_MS;
}
}

void EnergyThread::set_pv(float value, float max)
{
    // NaN or infinite requests are dropped. Others are clamped to [0, max], so set_pv(-3, 500)
    // asks for 0.
    if (!isfinite(value))
        return;
    if (value < 0)
        value = 0;
    if (value > max)
        value = max;
    // The value is clamped first but written only on a live link; nothing is queued for later.
    if (!pvConnected)
        return;
    // The limit is raised only while the inverter uses all of it; lowering is always allowed.
    if (!(pvLimit() - pvPower() <= 1 || value <= pvLimit()))
        return;
    // Changes under about 0.7 are not sent. With a limit of 50, asking 50.5 gives 0.25 and is
    // skipped, while asking 49 gives 1 and is written.
    const float change = pvLimit() - value;
    if (!(change * change > 0.5f))
        return;
    // The register holds tenths, so 50.0 is written as 500. Anything above 6553.5 is capped at
    // 0xFFFF to fit the 16-bit register.
    const uint32_t tenths = Saturate::toUint32(double(value) * 10.0);
    pvWriteRegister(TID_POWER_LIMIT, REG_POWER_LIMIT, tenths > 0xFFFF ? 0xFFFF : int(tenths));
}

void EnergyThread::set_pv_on()
{
    const int64_t now = TimeSeam::monotonicMs();
    if (!gateOpen(pvOnAttemptMs, now))
        return;
    // The attempt time is stamped even when the conditions below refuse the start, so the next try
    // still waits the full 30 s.
    pvOnAttemptMs = now;
    if (pvRunning() == 0 && pvHoldBit() == 0 && pvConnected)
        pvWriteRegister(TID_START_STOP, REG_START, 1);
}

void EnergyThread::set_pv_off()
{
    const int64_t now = TimeSeam::monotonicMs();
    if (!gateOpen(pvOffAttemptMs, now))
        return;
    pvOffAttemptMs = now;
    // The limit is dropped to zero before the stop command, using its own 30 s gate.
    set_pv(0, 500);
    if (pvRunning() == 1 && pvConnected)
        pvWriteRegister(TID_START_STOP, REG_STOP, 1);
}

void EnergyThread::pvWriteRegister(int transaction, int reg, int value)
{
    // The reply is waited for up to 250 ms to drain it from the socket, but its content is not
    // checked.
    if (pvRequest(transaction, FC_WRITE_SINGLE, reg, value))
        pvAnswer(250);
}

void EnergyThread::setPvPort(int port)
{
    pvPort = port;
}

void EnergyThread::pvClose()
{
    if (pvSocket >= 0)
        ::close(pvSocket);
    pvSocket = -1;
    // Clearing pvConnecting keeps servicePvLink from polling a descriptor that is already closed.
    pvConnecting = false;
}

void EnergyThread::openPvmbs(const QString& host)
{
    pvClose();
    struct sockaddr_in addr;
    memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(pvPort));
    const QByteArray text = host.trimmed().toLatin1();
    // An address that is not dotted IPv4 goes through connect_pv_err, so it is retried every 3 s
    // like any other failure.
    if (inet_pton(AF_INET, text.constData(), &addr.sin_addr) != 1) {
        // No address set is a cabinet without a PV inverter, not a fault to report.
        if (!pvErrorLogged && !text.isEmpty())
            printf("EnergyThread::openPvmbs \"%s\" is not an IPv4 address\n", text.constData());
        connect_pv_err();
        return;
    }
    // The socket is non-blocking, so connect returns EINPROGRESS at once and servicePvLink
    // completes the handshake.
    pvSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (pvSocket < 0) {
        printf("EnergyThread::openPvmbs socket: %s\n", strerror(errno));
        connect_pv_err();
        return;
    }
    if (::connect(pvSocket, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) == 0) {
        connect_Pv_Ok();
        return;
    }
    if (errno == EINPROGRESS) {
        pvConnecting = true;
        pvConnectStartMs = TimeSeam::monotonicMs();
        return;
    }
    if (!pvErrorLogged)
        printf("EnergyThread::openPvmbs %s:%d: %s\n", text.constData(), pvPort, strerror(errno));
    connect_pv_err();
}

void EnergyThread::timer_3s()
{
    if (!pvConnected)
        openPvmbs(set[48].text);
}

void EnergyThread::connect_Pv_Ok()
{
    printf("EnergyThread::connect_Pv_Ok PV inverter %s:%d\n", qPrintable(set[48].text), pvPort);
    pvConnecting = false;
    pvConnected = true;
    // Clearing pvErrorLogged lets the next failure be printed once again.
    pvErrorLogged = false;
    pvRetryDueMs = -1;
    // Setting the read due time to now makes the first measurement read happen on the next
    // servicePvLink.
    pvReadDueMs = TimeSeam::monotonicMs();
    // pvConnected has to be true before this call, or set_pv returns early. The stored limit from
    // set[46] is pushed to the inverter at every reconnect.
    set_pv(float(set[46].value), 500);
}

void EnergyThread::connect_pv_err()
{
    if (pvConnected)
        printf("EnergyThread::connect_pv_err PV inverter link lost\n");
    pvErrorLogged = true;
    pvClose();
    pvConnected = false;
    pvRetryDueMs = TimeSeam::monotonicMs() + RETRY_MS;
}

void EnergyThread::servicePvLink()
{
    const int64_t now = TimeSeam::monotonicMs();
    if (pvConnecting) {
        // A zero timeout makes the check non-blocking. The socket becomes writable once the
        // connect has either succeeded or failed, and SO_ERROR tells which.
        struct pollfd p = { pvSocket, POLLOUT, 0 };
        if (::poll(&p, 1, 0) > 0) {
            int err = 0;
            socklen_t len = sizeof err;
            if (getsockopt(pvSocket, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) {
                connect_Pv_Ok();
            } else {
                if (!pvErrorLogged)
                    printf("EnergyThread::servicePvLink %s:%d: %s\n", qPrintable(set[48].text), pvPort,
                        strerror(err));
                connect_pv_err();
            }
        } else if (now - pvConnectStartMs >= RETRY_MS) {
            // A peer that neither accepts nor refuses counts as a failed attempt.
            connect_pv_err();
        }
    }
    if (pvRetryDueMs >= 0 && now >= pvRetryDueMs) {
        pvRetryDueMs = now + RETRY_MS;
        timer_3s();
    }
    if (pvConnected) {
        if (now >= pvReadDueMs) {
            pvReadDueMs = now + READ_PERIOD_MS;
            dealwithPV();
        }
    } else {
        // While down, the readings are zeroed on every pass, so the last values from a lost
        // inverter are not shown.
        memset(pvValues, 0, sizeof pvValues);
    }
}

bool EnergyThread::pvRequest(int transaction, int function, int reg, int value)
{
    if (!pvConnected || pvSocket < 0)
        return false;
    // A late answer to an earlier request must not be taken for this one's.
    unsigned char stale[256];
    while (::recv(pvSocket, stale, sizeof stale, MSG_DONTWAIT) > 0) {
    }
    // Standard MBAP header: transaction id, protocol 0, and length 6 for the unit byte, function
    // and four data bytes. The unit byte is taken from set[48].value. For reads, the last word is
    // the register count.
    const unsigned char frame[12] = { uint8_t(transaction >> 8), uint8_t(transaction), 0, 0, 0, 6,
        uint8_t(set[48].value), uint8_t(function), uint8_t(reg >> 8), uint8_t(reg), uint8_t(value >> 8),
        uint8_t(value) };
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE. A
    // short write also counts as a broken link.
    const ssize_t n = ::send(pvSocket, frame, sizeof frame, MSG_NOSIGNAL);
    if (n == ssize_t(sizeof frame))
        return true;
    printf("EnergyThread::pvRequest send: %s\n", n < 0 ? strerror(errno) : "short write");
    connect_pv_err();
    return false;
}

int EnergyThread::pvAnswer(int ms)
{
    // The buffer is cleared first, so a timeout or failure leaves zeros for PvReply to parse.
    memset(pvBuffer, 0, sizeof pvBuffer);
    // A descriptor at or above FD_SETSIZE cannot be put in an fd_set, so no read is attempted.
    if (pvSocket < 0 || pvSocket >= FD_SETSIZE)
        return 0;
    int have = 0;
    // select() counts the time left down itself, so the wait needs no clock of its own.
    struct timeval left = { ms / 1000, (ms % 1000) * 1000 };
    while (have < int(sizeof pvBuffer)) {
        // Reading stops as soon as PvReply sees a whole frame, the buffer is full, the time runs
        // out or the peer fails. With ms = 300 the timeval is {0, 300000}.
        if (PvReply::complete(pvBuffer, have))
            break;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(pvSocket, &readable);
        const int r = ::select(pvSocket + 1, &readable, nullptr, nullptr, &left);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        const ssize_t n = ::recv(pvSocket, pvBuffer + have, sizeof pvBuffer - size_t(have), MSG_DONTWAIT);
        if (n > 0) {
            have += int(n);
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            connect_pv_err();
            break;
        }
    }
    return have;
}

void EnergyThread::dealwithPV()
{
    if (!pvConnected) {
        delay_ms(600);
        memset(pvValues, 0, sizeof pvValues);
        return;
    }
    // The first answer may be stale: ask twice and take the second.
    if (pvRequest(TID_MEASUREMENTS, FC_READ_INPUT, MEASUREMENT_REG, MEASUREMENT_COUNT))
        pvAnswer(300);
    // n is reset before each request, so a request that could not be sent is parsed as an empty
    // answer.
    int n = 0;
    if (pvRequest(TID_MEASUREMENTS, FC_READ_INPUT, MEASUREMENT_REG, MEASUREMENT_COUNT))
        n = pvAnswer(300);
    PvReply::measurements(pvBuffer, n, pvValues);
    n = 0;
    if (pvRequest(TID_STATE, FC_READ_HOLDING, 0, STATE_COUNT))
        n = pvAnswer(300);
    PvReply::state(pvBuffer, n, pvValues);
}
