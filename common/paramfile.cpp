#include "paramfile.h"
#include "paramline.h"
#include "timeseam.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <map>
#include <string>
#include <vector>

namespace {
// What each lock file last failed with, said once until it changes or the lock is had: a writer
// that finds no lock to be had tries again every pass.
std::mutex g_lockSaidMutex;
std::map<std::string, std::string> g_lockSaid;

void sayLockFailure(const std::string& name, const char* what, int err)
{
    const std::string text = std::string(what) + ": " + strerror(err);
    std::lock_guard<std::mutex> g(g_lockSaidMutex);
    std::string& said = g_lockSaid[name];
    if (said == text)
        return;
    said = text;
    printf("ParamFileLock: %s %s\n", name.c_str(), text.c_str());
}

void lockHad(const std::string& name)
{
    std::lock_guard<std::mutex> g(g_lockSaidMutex);
    g_lockSaid.erase(name);
}

int realFsync(int fd)
{
    return ::fsync(fd);
}

Modbus485::ParamFile::FsyncFn g_fsync = realFsync;
}

ParamFileLock::ParamFileLock(const std::string& paramPath, int waitMs)
    : fd(-1), st(None)
{
    const std::string name = paramPath + ".lock";
    fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // flock() asks for no write access: a lock file this process may not write, or a directory
    // under the name, still locks. Not blocking, so that a FIFO under the name cannot hang us.
    if (fd < 0 && errno != ENOENT)
        fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A missing directory fails the writer's own open too, and says so there.
        if (errno != ENOENT)
            sayLockFailure(name, "cannot be opened", errno);
        return;
    }
    const int64_t until = TimeSeam::monotonicMs() + (waitMs > 0 ? waitMs : 0);
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            st = Held;
            lockHad(name);
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK) {
            sayLockFailure(name, "cannot be locked", errno);
            break;
        }
        if (TimeSeam::monotonicMs() >= until) {
            st = Busy;
            break;
        }
        TimeSeam::sleepMs(10);
    }
    ::close(fd);
    fd = -1;
}

ParamFileLock::~ParamFileLock()
{
    // Closing the only descriptor of the lock file releases the lock.
    if (fd >= 0)
        ::close(fd);
}

namespace Modbus485 {

ParamFile::ParamFile(const char* dir, int moduleId)
    : ParamFile(AcDcForm, dir, moduleId)
{
}

ParamFile::ParamFile(Form f, const char* dir, int moduleId)
    : writeRequest(false), id(moduleId), form(f)
{
    memset(directory, 0, sizeof directory);
    memset(path, 0, sizeof path);
    if (dir && strlen(dir) <= 99)
        strcpy(directory, dir);
    if (directory[0])
        snprintf(path, sizeof path, "%s/param_%d.ini", directory, id);
}

ParamFile::~ParamFile()
{
    clearRecords();
}

void ParamFile::clearRecords()
{
    for (auto& r : records)
        delete r.second;
    records.clear();
}

const char* ParamFile::defaultText() const
{
    return form == DcDcForm ? "use default param file(conf-dcdc/default/param.ini)" : "use default param file";
}

int ParamFile::read()
{
    // The default is laid out before this file's mutex is taken: its lock may be waited for, and
    // add() runs on the setting path meanwhile.
    layOutDefault();
    int ok;
    {
        std::lock_guard<std::mutex> guard(lock);
        ok = internalRead();
    }
    if (!ok && form == AcDcForm) {
        layOutDefault();
        std::lock_guard<std::mutex> guard(lock);
        ok = internalRead();
    }
    return ok;
}

int ParamFile::write()
{
    writeRequest = true;
    return 1;
}

void ParamFile::setFsync(FsyncFn fn)
{
    g_fsync = fn ? fn : realFsync;
}

bool ParamFile::takeWriteRequest()
{
    return writeRequest.exchange(false);
}

void ParamFile::get(std::map<int, ParamRecord*>& out)
{
    std::lock_guard<std::mutex> guard(lock);
    if (&out != &records)
        out = records;
}

int ParamFile::add(ParamRecord* record)
{
    if (!record)
        return 0;
    char line[ParamLine::SIZE + 1];
    if (!ParamLine::format(record->index, record->value, line))
        return 0;
    std::lock_guard<std::mutex> guard(lock);
    auto it = records.find(record->index);
    if (it == records.end()) {
        records[record->index] = new ParamRecord{ record->index, record->value, 0 };
        return 1;
    }
    ParamRecord* own = it->second;
    // Our own record handed back after a change through get()'s pointer: it can no longer be
    // compared with its line, so the line is written again.
    if (own == record) {
        own->saved = 0;
        return 1;
    }
    if (own->value == record->value)
        return 1;
    own->value = record->value;
    own->saved = 0;
    return 1;
}

int ParamFile::copyDefault()
{
    std::string from = std::string(directory) + "/default/param.ini";
    std::string tmp = std::string(path) + ".tmp";
    FILE* in = fopen(from.c_str(), "rb");
    if (!in)
        return 0;
    FILE* out = fopen(tmp.c_str(), "wb");
    if (!out) {
        fclose(in);
        return 0;
    }
    char buf[4096];
    size_t n;
    bool ok = true;
    while ((n = fread(buf, 1, sizeof buf, in)) > 0)
        ok = ok && fwrite(buf, 1, n, out) == n;
    ok = ok && !ferror(in) && fflush(out) == 0 && fsync(fileno(out)) == 0;
    fclose(in);
    ok = fclose(out) == 0 && ok;
    // Through a temporary name, so that a power loss never leaves half a default behind.
    if (!ok || rename(tmp.c_str(), path) != 0) {
        unlink(tmp.c_str());
        return 0;
    }
    return 1;
}

void ParamFile::layOutDefault()
{
    struct stat st;
    if (!directory[0] || ::stat(path, &st) == 0 || errno != ENOENT)
        return;
    fprintf(stderr, "%s for read\n", defaultText());
    ParamFileLock writing(path);
    // Another writer may have laid it out while we waited: its lines stay.
    if (writing.state() != ParamFileLock::Busy && ::stat(path, &st) != 0 && errno == ENOENT)
        copyDefault();
}

int ParamFile::internalRead()
{
    clearRecords();
    if (!directory[0]) {
        printf("ParamFile::read: no directory for param_%d.ini\n", id);
        return 0;
    }
    FILE* fp = fopen(path, "rb");
    if (!fp) {
        fprintf(stderr, "cannot open param file(%s) for read\n", path);
        return 0;
    }
    struct stat st;
    if (fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode)) {
        fprintf(stderr, "cannot open param file(%s) for read\n", path);
        fclose(fp);
        return 0;
    }

    const size_t maxLine = form == DcDcForm ? 399 : 255;
    std::string line;
    for (int number = 1;; ++number) {
        line.clear();
        int c;
        bool tooLong = false;
        while ((c = getc(fp)) != EOF && c != '\n') {
            // The zero bytes that a write beyond the last line leaves are passed over.
            if (c == '\0' && line.empty())
                continue;
            if (line.size() == maxLine)
                tooLong = true;
            else
                line += char(c);
        }
        // A last line without its line feed may be cut short: it is not taken.
        if (c != '\n')
            break;
        // One damaged line costs its own parameter, not the ones after it.
        int index;
        float value;
        if (tooLong || !ParamLine::parse(line.c_str(), &index, &value)) {
            if (!line.empty())
                printf("ParamFile::read: %s line %d is damaged, skipped\n", path, number);
            continue;
        }
        auto it = records.find(index);
        if (it != records.end()) {
            it->second->value = value;
            it->second->saved = 1;
        } else {
            records[index] = new ParamRecord{ index, value, 1 };
        }
    }
    fclose(fp);
    return 1;
}

bool ParamFile::causeIsNew(const std::string& why)
{
    std::lock_guard<std::mutex> g(saidLock);
    return saidCause != why;
}

int ParamFile::failedPass(const std::string& why)
{
    {
        std::lock_guard<std::mutex> g(saidLock);
        if (saidCause != why) {
            saidCause = why;
            printf("ParamFile::ansywrite: %s %s; the changed lines wait for the next pass\n",
                path[0] ? path : ("param_" + std::to_string(id) + ".ini").c_str(), why.c_str());
        }
    }
    writeRequest = true;
    return 0;
}

bool ParamFile::nothingToWrite()
{
    std::lock_guard<std::mutex> guard(lock);
    for (auto& r : records)
        if (r.second->saved != 1)
            return false;
    // A file gone is made again from the default with every record.
    struct stat st;
    return ::stat(path, &st) == 0;
}

int ParamFile::ansywrite()
{
    if (!directory[0])
        return failedPass("has no directory");
    // The DC/DC link runs a pass every second on every file: one that has nothing to write waits
    // for no other writer's lock.
    if (nothingToWrite())
        return 1;
    // Taken before this file's mutex, which add() takes on the setting path, and held until the
    // file is closed: a writer that replaces the file whole (the panel's certification patch)
    // must not read it before these lines are in, nor put its copy under the name while they are
    // being written. With no lock to be had at all the lines still go in place.
    ParamFileLock writing(path);
    if (writing.state() == ParamFileLock::Busy)
        return failedPass("is held by another writer");
    std::lock_guard<std::mutex> guard(lock);
    bool fromDefault = false;
    FILE* fp = fopen(path, "r+b");
    if (!fp && errno == ENOENT) {
        const char* cannotMake = "is missing and cannot be made from the default";
        const bool say = causeIsNew(cannotMake);
        if (say)
            fprintf(stderr, "%s for write\n", defaultText());
        copyDefault();
        fp = fopen(path, "r+b");
        fromDefault = fp != nullptr;
        if (!fp) {
            if (say)
                fprintf(stderr, "cannot open param file(%s) for write\n", path);
            return failedPass(cannotMake);
        }
    }
    if (!fp) {
        // Only a missing file is replaced; any other failure leaves the module's values alone.
        const std::string why = std::string("cannot be opened (") + strerror(errno) + ")";
        if (causeIsNew(why))
            fprintf(stderr, "cannot open param file(%s) for write\n", path);
        return failedPass(why);
    }
    std::vector<ParamRecord*> written;
    int failedIndex = -1;
    int failedErrno = 0;
    for (auto& r : records) {
        ParamRecord* rec = r.second;
        if (rec->saved == 1 && !fromDefault)
            continue;
        int w = ParamLine::writeAt(fp, rec->index, rec->value);
        if (w == 1) {
            rec->saved = 1;
            written.push_back(rec);
        } else if (w == 0) {
            printf("ParamFile::ansywrite: %s line %d (%f) does not fit, skipped\n", path, rec->index, double(rec->value));
        } else if (failedIndex < 0) {
            // A full disk refuses the lines that grow the file: the record stays changed.
            failedIndex = rec->index;
            failedErrno = errno;
        }
    }
    // Both forms: a value the module was sent must survive a power cut. A line that is not on
    // the disk is not written: its record waits for the next pass.
    int flushErrno = 0;
    if ((fromDefault || !written.empty() || failedIndex >= 0) && g_fsync(fileno(fp)) != 0)
        flushErrno = errno;
    if (fclose(fp) != 0 && flushErrno == 0)
        flushErrno = errno;
    if (flushErrno != 0) {
        for (ParamRecord* rec : written)
            rec->saved = 0;
        return failedPass(std::string("not flushed (") + strerror(flushErrno) + ")");
    }
    if (failedIndex >= 0) {
        char why[96];
        snprintf(why, sizeof why, "line %d cannot be written (%s)", failedIndex, strerror(failedErrno));
        return failedPass(why);
    }
    std::lock_guard<std::mutex> g(saidLock);
    saidCause.clear();
    return 1;
}

} // namespace Modbus485

ParamFile::ParamFile(int id)
    : Modbus485::ParamFile(DcDcForm, "../conf-dcdc", id)
{
}

int ParamFile::setWriteState()
{
    writeRequest = false;
    return 1;
}
