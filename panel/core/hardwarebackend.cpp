#include "hardwarebackend.h"
#include "syspath.h"

#include <atomic>
#include <errno.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
HardwareBackend g_plain;
std::atomic<HardwareBackend*> g_backend(&g_plain);

#ifndef STATIONPANEL_BOARD
// On a host a plain file under the root stands in for the GPIO, buzzer and backlight drivers,
// whose read, ioctl and write protocols a file cannot answer by itself: the GPIO file holds one
// byte per pin, the pin's level, the buzzer's file the frequency it sounds at, 0 while silent,
// and the backlight's file the last byte written to it (a write to the driver sets the state;
// appended, a run of days would fill the disk a touch at a time). The LED and buzzer threads
// reach these beside the GUI thread, hence the lock; both outlive static destruction, since
// those threads never stop.
enum StandIn { NO_STAND_IN, GPIO_FILE, PWM_FILE, BACKLIGHT_FILE };
std::mutex& standInLock = *new std::mutex;
std::map<int, StandIn>& standIns = *new std::map<int, StandIn>;

StandIn standInOf(int fd)
{
    std::lock_guard<std::mutex> g(standInLock);
    auto it = standIns.find(fd);
    return it == standIns.end() ? NO_STAND_IN : it->second;
}

StandIn standInFor(const char* path)
{
    if (!strcmp(path, "/dev/gpio"))
        return GPIO_FILE;
    if (!strcmp(path, "/dev/pwm"))
        return PWM_FILE;
    if (!strcmp(path, "/dev/backlight"))
        return BACKLIGHT_FILE;
    return NO_STAND_IN;
}

// A pin the file has a byte for; the file laid out for the board decides how many there are.
bool pinInFile(int fd, unsigned long pin)
{
    struct stat st;
    return fstat(fd, &st) == 0 && pin < (unsigned long)st.st_size;
}
#endif
}

HardwareBackend* HardwareBackend::instance()
{
    return g_backend;
}

void HardwareBackend::setInstance(HardwareBackend* backend)
{
    g_backend = backend ? backend : &g_plain;
}

int HardwareBackend::open(const char* path, int flags)
{
    if (!path || !*path)
        return -1;
    // A host build never opens the machine's own devices: opening its watchdog would arm a reboot.
    if (!SysPath::deviceMayOpen()) {
        printf("HardwareBackend::open %s left closed on this host\n", path);
        return -1;
    }
    const std::string resolved = SysPath::resolve(path);
#ifndef STATIONPANEL_BOARD
    struct stat st;
    if (stat(resolved.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))) {
        printf("HardwareBackend::open %s is a device node; left closed on this host\n", resolved.c_str());
        return -1;
    }
    const int fd = ::open(resolved.c_str(), flags);
    const StandIn kind = standInFor(path);
    if (fd >= 0 && kind != NO_STAND_IN && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        std::lock_guard<std::mutex> g(standInLock);
        standIns[fd] = kind;
    }
    return fd;
#else
    return ::open(resolved.c_str(), flags);
#endif
}

int HardwareBackend::close(int fd)
{
#ifndef STATIONPANEL_BOARD
    {
        std::lock_guard<std::mutex> g(standInLock);
        standIns.erase(fd);
    }
#endif
    return ::close(fd);
}

ssize_t HardwareBackend::read(int fd, void* buf, size_t count)
{
#ifndef STATIONPANEL_BOARD
    // The driver answers a read of n bytes with the level of pin n.
    if (standInOf(fd) == GPIO_FILE)
        return count == 0 ? 0 : pread(fd, buf, 1, off_t(count));
#endif
    return ::read(fd, buf, count);
}

ssize_t HardwareBackend::write(int fd, const void* buf, size_t count)
{
#ifndef STATIONPANEL_BOARD
    if (count > 0 && standInOf(fd) == BACKLIGHT_FILE) {
        const ssize_t n = pwrite(fd, buf, count, 0);
        return n == ssize_t(count) && ftruncate(fd, off_t(count)) == 0 ? n : -1;
    }
#endif
    return ::write(fd, buf, count);
}

int HardwareBackend::ioctl(int fd, unsigned long request, unsigned long arg)
{
#ifndef STATIONPANEL_BOARD
    const StandIn kind = request <= 1 ? standInOf(fd) : NO_STAND_IN;
    if (kind == GPIO_FILE) {
        // Request = level, argument = pin.
        if (!pinInFile(fd, arg)) {
            errno = EINVAL;
            return -1;
        }
        const char level = char(request);
        return pwrite(fd, &level, 1, off_t(arg)) == 1 ? 0 : -1;
    }
    if (kind == PWM_FILE) {
        // Request 1 sounds at the frequency in the argument, 0 silences.
        char text[24];
        const int n = snprintf(text, sizeof text, "%lu\n", request ? arg : 0UL);
        return pwrite(fd, text, size_t(n), 0) == n && ftruncate(fd, n) == 0 ? 0 : -1;
    }
#endif
    return ::ioctl(fd, request, arg);
}

int HardwareBackend::ioctlPtr(int fd, unsigned long request, int* arg)
{
    return ::ioctl(fd, request, arg);
}
