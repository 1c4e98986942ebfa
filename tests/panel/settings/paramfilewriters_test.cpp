// The writers of one module parameter file (a link library's line write, the certification patch,
// the factory restore and save) when its lock cannot be had as usual or the disk is full: nothing
// is lost silently, each failure is returned and said, and no call of the screen's thread waits
// for the lock past its bound.
#include "settingspage.h"

#include "certparamfile.h"
#include "paramfile.h"
#include "timeseam.h"

#include <gtest/gtest.h>
#include <QMessageBox>
#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <linux/capability.h>
#include <memory>
#include <mutex>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

const char kRunning[] = "conf/param_0.ini";
const char kBackup[] = "conf/param_0.bak";
const char kLock[] = "conf/param_0.ini.lock";
const char kNotice[] = "该设置需机架下电重启生效,请将机架下电!";

std::string paramFile(int lines, float line3)
{
    std::string s;
    char line[32];
    for (int k = 0; k < lines; ++k) {
        std::snprintf(line, sizeof line, "%04d/%010.0f\n", k, k == 3 ? double(line3) * 1000 : 9999.0);
        s += line;
    }
    return s;
}

// Another writer holding the file's lock until the test lets it go, or once the seam's clock
// has gone on far longer than the bounded waits of all four writers together, so that a writer
// that waits without a bound makes the test fail rather than hang. Measured on the seam, which
// the writers' waits step, not in real time: a loaded host may take many seconds over waits
// that step the fake clock by a few.
class Holder {
public:
    explicit Holder(const std::string& lockName)
    {
        thread_ = std::thread([this, lockName] {
            const int fd = ::open(lockName.c_str(), O_RDONLY | O_CLOEXEC);
            const bool locked = fd >= 0 && flock(fd, LOCK_EX) == 0;
            const int64_t until = TimeSeam::monotonicMs() + 20LL * ParamFileLock::WAIT_MS;
            std::unique_lock<std::mutex> l(m_);
            state_ = locked ? 1 : -1;
            cv_.notify_all();
            while (!release_ && TimeSeam::monotonicMs() < until)
                cv_.wait_for(l, std::chrono::milliseconds(10));
            if (fd >= 0)
                ::close(fd);
        });
        std::unique_lock<std::mutex> l(m_);
        cv_.wait(l, [this] { return state_ != 0; });
    }
    ~Holder()
    {
        {
            std::lock_guard<std::mutex> l(m_);
            release_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    bool holding() const { return state_ == 1; }

private:
    std::thread thread_;
    std::mutex m_;
    std::condition_variable cv_;
    int state_ = 0;
    bool release_ = false;
};

// This thread meets file modes as their owner does (root without its override), so that a lock
// file's mode keeps it from being opened.
class OwnerPermissions {
public:
    OwnerPermissions()
    {
        if (syscall(SYS_capget, &head_, saved_) != 0)
            return;
        __user_cap_data_struct d[2] = { saved_[0], saved_[1] };
        d[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        dropped_ = syscall(SYS_capset, &head_, d) == 0;
    }
    ~OwnerPermissions()
    {
        if (dropped_)
            syscall(SYS_capset, &head_, saved_);
    }

private:
    __user_cap_header_struct head_ = { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct saved_[2] = {};
    bool dropped_ = false;
};

// Files may not grow past the running file less a line, as on a full disk.
class DiskFull {
public:
    DiskFull()
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldSignal_ = signal(SIGXFSZ, SIG_IGN);
        struct rlimit full = old_;
        full.rlim_cur = 199 * 16;
        setrlimit(RLIMIT_FSIZE, &full);
    }
    ~DiskFull()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, oldSignal_);
    }

private:
    struct rlimit old_;
    sighandler_t oldSignal_;
};

enum Condition { HolderOnly, DirectoryHeld, ReadOnlyHeld, NoLock, Full, MissingNoDefault, FsyncFails };

const char kDefault[] = "conf/default/param.ini";

int failingFsync(int)
{
    errno = EIO;
    return -1;
}

// What a row sets up for the whole of its first round, and what of it stays for the second.
struct InForce {
    std::unique_ptr<Holder> holder;
    bool ownerPermissions = false;  // for each writer call
    bool diskFull = false;          // for each writer call
    bool fsyncFails = false;        // for each writer call
};

bool saidBy(const std::string& out, const std::string& name)
{
    return out.compare(0, name.size(), name) == 0 || out.find("\n" + name) != std::string::npos;
}

} // namespace

TEST(ParamFileWriters, NothingLostSilentlyAndTheScreenWaitsNoLongerThanItsBound)
{
    struct Row {
        const char* name;
        Condition condition;
        // Line write, patch, restore, save while the condition holds: D done, R refused, - not
        // tried in this row. Once it is lifted (the holder gone, the disk free, the permissions
        // back, the default back, the flush working) all that were tried are done.
        const char* during;
    };
    const Row rows[] = {
        { "another_writer_keeps_the_lock", HolderOnly, "RRRR" },
        { "lock_name_is_a_directory", DirectoryHeld, "RRRR" },
        { "lock_file_read_only", ReadOnlyHeld, "RRRR" },
        { "no_lock_can_be_had", NoLock, "DRRD" },
        { "disk_full", Full, "RRRR" },
        { "file_gone_and_no_default_to_make_it_from", MissingNoDefault, "R---" },
        { "flush_fails", FsyncFails, "R---" },
    };
    const char* const writers[] = { "line write", "patch", "restore", "save" };
    TimeSeam::useFakeClock(true);
    for (const Row& row : rows) {
        SettingsPage p;
        p.attach();
        p.tree.writeFile(kRunning, paramFile(200, 1.0f));
        p.tree.writeFile(kBackup, paramFile(200, 2.0f));
        savemonitorset();
        ASSERT_TRUE(backupmonitorset("monitorset_bak.txt"));
        const std::string lock = p.tree.path(kLock);
        Modbus485::ParamFile library("../conf", 0);
        ASSERT_EQ(library.read(), 1);
        // A line that grows the file.
        ParamRecord grow = { 200, 7.0f, 0 };
        ASSERT_EQ(library.add(&grow), 1);
        UiRzData rz[UI_RZ_ROWS];
        unsigned char loaded[UI_RZ_ROWS] = { 1 };
        memset(rz, 0, sizeof rz);
        rz[0].acIdx = 5;
        rz[0].stsIdx = -1;
        rz[0].defaultValue = 0.5f;

        InForce setup;
        switch (row.condition) {
        case HolderOnly:
            p.tree.writeFile(kLock, "");
            setup.holder.reset(new Holder(lock));
            break;
        case DirectoryHeld:
            ASSERT_EQ(mkdir(lock.c_str(), 0755), 0);
            setup.holder.reset(new Holder(lock));
            break;
        case ReadOnlyHeld:
            p.tree.writeFile(kLock, "");
            ASSERT_EQ(chmod(lock.c_str(), 0444), 0);
            setup.holder.reset(new Holder(lock));
            setup.ownerPermissions = true;
            break;
        case NoLock:
            p.tree.writeFile(kLock, "");
            ASSERT_EQ(chmod(lock.c_str(), 0), 0);
            setup.ownerPermissions = true;
            break;
        case Full:
            setup.diskFull = true;
            break;
        case MissingNoDefault:
            ASSERT_EQ(unlink(p.tree.path(kRunning).c_str()), 0);
            ASSERT_FALSE(p.tree.exists(kDefault));
            break;
        case FsyncFails:
            setup.fsyncFails = true;
            break;
        }
        if (setup.holder) {
            ASSERT_TRUE(setup.holder->holding()) << row.name;
        }

        for (int round = 0; round < 2; ++round) {
            for (int w = 0; w < 4; ++w) {
                if (row.during[w] == '-')
                    continue;
                const char expect = round == 0 ? row.during[w] : 'D';
                SCOPED_TRACE(std::string(row.name) + (round == 0 ? ", condition held, " : ", lifted, ") + writers[w]);
                const bool done = expect == 'D';
                const std::string running = p.tree.readFile(kRunning);
                const std::string backup = p.tree.readFile(kBackup);
                p.tip.clear();
                Boxes boxes(w == 2 ? std::vector<QMessageBox::StandardButton>{ QMessageBox::Yes, QMessageBox::Ok }
                                   : std::vector<QMessageBox::StandardButton>{ QMessageBox::Ok });
                testing::internal::CaptureStdout();
                const int64_t start = TimeSeam::monotonicMs();
                int result = 0;
                int again = -1;
                {
                    std::unique_ptr<OwnerPermissions> owner(setup.ownerPermissions ? new OwnerPermissions : nullptr);
                    std::unique_ptr<DiskFull> full(setup.diskFull ? new DiskFull : nullptr);
                    Modbus485::ParamFile::setFsync(setup.fsyncFails ? failingFsync : nullptr);
                    switch (w) {
                    case 0:
                        library.takeWriteRequest();
                        result = library.ansywrite();
                        if (result == 0) {
                            // Said once: the next failed pass keeps quiet, on either stream, and
                            // asks for a next pass again.
                            const std::string first = testing::internal::GetCapturedStdout();
                            EXPECT_TRUE(saidBy(first, "ParamFile::ansywrite")) << first;
                            EXPECT_TRUE(library.takeWriteRequest()) << "the failed pass asks for the next";
                            testing::internal::CaptureStdout();
                            testing::internal::CaptureStderr();
                            again = library.ansywrite();
                            const std::string err = testing::internal::GetCapturedStderr();
                            EXPECT_EQ(err, "");
                            EXPECT_TRUE(library.takeWriteRequest());
                        }
                        break;
                    case 1:
                        result = CertParamFile::patchAll(rz, loaded);
                        break;
                    case 2:
                        p.slot("on_pushButton_3_clicked");
                        break;
                    case 3:
                        p.slot("on_pushButton_4_clicked");
                        break;
                    }
                    Modbus485::ParamFile::setFsync(nullptr);
                }
                const int64_t waited = TimeSeam::monotonicMs() - start;
                const std::string out = testing::internal::GetCapturedStdout();
                const std::string file = p.tree.readFile(kRunning);
                switch (w) {
                case 0:
                    EXPECT_EQ(result, done ? 1 : 0);
                    if (done) {
                        EXPECT_EQ(file.substr(200 * 16), "0200/0000007000\n");
                    } else if (row.condition == MissingNoDefault) {
                        std::map<int, ParamRecord*> records;
                        library.get(records);
                        EXPECT_EQ(records[200]->saved, 0) << "the record waits";
                        EXPECT_EQ(again, 0);
                        EXPECT_FALSE(saidBy(out, "ParamFile::ansywrite")) << out;
                        EXPECT_FALSE(p.tree.exists(kRunning));
                    } else {
                        EXPECT_EQ(again, 0);
                        EXPECT_FALSE(saidBy(out, "ParamFile::ansywrite")) << out;
                        EXPECT_EQ(file.substr(0, 200 * 16), running.substr(0, 200 * 16));
                        if (row.condition != FsyncFails) {
                            EXPECT_NE(file.substr(200 * 16), "0200/0000007000\n") << "the record waits";
                        }
                        std::map<int, ParamRecord*> records;
                        library.get(records);
                        EXPECT_EQ(records[200]->saved, 0) << "the record waits";
                    }
                    break;
                case 1:
                    EXPECT_EQ(result, done ? 0 : 1);
                    if (done) {
                        EXPECT_EQ(file.substr(5 * 16, 16), "0005/0000000500\n");
                    } else {
                        EXPECT_TRUE(saidBy(out, "CertParamFile::patch")) << out;
                        EXPECT_EQ(file, running);
                    }
                    break;
                case 2:
                    if (done) {
                        EXPECT_EQ(boxes.texts, QStringList() << "是否确认恢复出厂设置?" << kNotice);
                        EXPECT_EQ(file, backup);
                    } else {
                        EXPECT_EQ(boxes.texts, QStringList() << "是否确认恢复出厂设置?");
                        EXPECT_EQ(p.tip.text().toStdString(), "设置失败");
                        EXPECT_TRUE(saidBy(out, "on_pushButton_3_clicked")) << out;
                        EXPECT_EQ(file, running);
                    }
                    break;
                case 3:
                    if (done) {
                        EXPECT_EQ(boxes.texts, QStringList() << "设置成功");
                        EXPECT_EQ(p.tree.readFile(kBackup), file);
                    } else {
                        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("|").toStdString();
                        EXPECT_EQ(p.tip.text().toStdString(), "设置失败");
                        EXPECT_TRUE(saidBy(out, "on_pushButton_4_clicked")) << out;
                        EXPECT_EQ(p.tree.readFile(kBackup), backup);
                    }
                    break;
                }
                // The screen's calls wait for the lock no longer than its bound, one poll over.
                if (w > 0) {
                    EXPECT_LE(waited, ParamFileLock::WAIT_MS + 10);
                }
            }
            // The condition lifted: the holder lets go, the disk and the permissions are back;
            // a lock file that is a directory or read-only stays.
            setup.holder.reset();
            setup.diskFull = false;
            setup.fsyncFails = false;
            if (row.condition == MissingNoDefault) {
                mkdir(p.tree.path("conf/default").c_str(), 0755);
                p.tree.writeFile(kDefault, paramFile(200, 3.0f));
            }
            if (row.condition == NoLock)
                setup.ownerPermissions = false;
        }
    }
    TimeSeam::useFakeClock(false);
}
