// DC/DC link: firmware upgrade of the modules over CAN.
#include "dchandler.h"
#include "dchandler_p.h"
#include "syspath.h"
#include "timeseam.h"
#include "upgradehexline.h"

#include <algorithm>
#include <dirent.h>
#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <string>
#include <unistd.h>
#include <utility>

// Payloads of the four upgrade steps (boot, decrypt, erase, end), indexed by step like UPGRADE_PF.
const uint8_t DcHandler::upgradeCmdFrames[4][8] = {
    { 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08 },
    { 0x22, 0x22, 0, 0, 0, 0, 0, 0 },
    { 0x33, 0x33, 0, 0, 0, 0, 0, 0 },
    { 0x66, 0x66, 0, 0, 0, 0, 0, 0 },
};

namespace {
const int UPGRADE_PF[4] = { 0x01, 0x02, 0x03, 0x07 };

// A case-insensitive substring test. Example: "dc_v2.HEX" contains ".hex".
bool containsNoCase(const char* text, const char* part)
{
    const size_t n = strlen(part);
    for (const char* p = text; *p; ++p)
        if (strncasecmp(p, part, n) == 0)
            return true;
    return false;
}
}

int DcHandler::upgradeSetting(int address, int index, float value)
{
    // The lists belong to the pass while it runs.
    if (m_upgrading && index >= 0 && index <= 2) {
        printf("%s(%d) upgrade running\n", __PRETTY_FUNCTION__, address);
        return -1;
    }
    if (index == 0) {
        {
            std::lock_guard<std::mutex> g(m_upgradeLock);
            m_replyList.clear();
            m_workList.clear();
            m_resendList.clear();
            m_replyCount = 0;
            // Index 0 starts a new choice: the lists and reply count are emptied before the file
            // for the device type is chosen.
            m_deviceType = integerOf(value);
        }
        return chooseUpgradeFile(integerOf(value));
    }
    if (index == 1) {
        std::lock_guard<std::mutex> g(m_upgradeLock);
        UpgradeModule e;
        memset(&e, 0, sizeof e);
        e.address = address & 0xFF;
        m_replyList.push_back(e);
        m_workList.push_back(address);
        // Reply counting follows only the last address added: 79 or 143 turn it on, and any other
        // address turns it off.
        m_countReplies = address == 79 || address == 143;
        return 0;
    }
    if (index == 2) {
        // Index 2 first joins the previous pass, then broadcasts the start command. That command
        // has already gone out when the thread cannot be created.
        joinUpgrade();
        m_upgradeAbort = false;
        m_upgrading = true;
        commandSetting(22, 1, 1.0f);
        const int err = pthread_create(&m_upgradeTid, nullptr, upgradeThread, this);
        if (err != 0) {
            m_upgrading = false;
            printf("%s upgrade thread not started: %s\n", __PRETTY_FUNCTION__, strerror(err));
            return err;
        }
        m_upgradeJoinable = true;
        return 0;
    }
    printf("%s(%d)-error index=%d\n", __PRETTY_FUNCTION__, address, index);
    return -1;
}

int DcHandler::chooseUpgradeFile(int type)
{
    static const char* const KEYS[4] = { "AC", "DC", "U2", "Sts" };
    {
        // The old file and image are dropped first, so a failed choice leaves none behind.
        std::lock_guard<std::mutex> g(m_upgradeLock);
        m_upgradeFile.clear();
        m_upgradeImage = UpgradeHexLine::Image();
    }
    if (type < 0 || type > 3) {
        printf("%s type %d error\n", __PRETTY_FUNCTION__, type);
        return -3;
    }
    struct dirent** entries = nullptr;
    const std::string dir = SysPath::resolve("/tmp");
    // Names are matched case-insensitively on the key and ".hex". On a scandir error the count is
    // -1 and the list stays empty.
    const int count = scandir(dir.c_str(), &entries, nullptr, alphasort);
    std::vector<std::string> found;
    for (int i = 0; i < count; ++i) {
        const char* name = entries[i]->d_name;
        if (containsNoCase(name, KEYS[type]) && containsNoCase(name, ".hex"))
            found.push_back(name);
        free(entries[i]);
    }
    free(entries);
    if (found.size() == 1) {
        const std::string path = "/tmp/" + found[0];
        // A damaged file is refused whole, before a module is told to expect it; a sound one is
        // held as checked, so that nothing done to the file later reaches a module.
        UpgradeHexLine::Image image;
        const int bad = UpgradeHexLine::checkFile(SysPath::resolve(path).c_str(), &image);
        // checkFile returns a negative value when the file cannot be read and a positive line
        // number when a line fails its check.
        if (bad != 0) {
            printf("%s %s refused: %s %d\n", __PRETTY_FUNCTION__, found[0].c_str(),
                bad < 0 ? "cannot be read" : "fails its check at line", bad);
            return BAD_UPGRADE_FILE;
        }
        std::lock_guard<std::mutex> g(m_upgradeLock);
        m_upgradeFile = path;
        m_upgradeImage = std::move(image);
        return 0;
    }
    if (found.empty()) {
        printf("%s no %s file in /tmp\n", __PRETTY_FUNCTION__, KEYS[type]);
        return -3;
    }
    // Which of several is meant nobody knows; none stays to be taken by mistake later. The
    // names come from a USB stick: removed directly, never through a shell.
    for (const std::string& name : found)
        if (unlink(SysPath::resolve("/tmp/" + name).c_str()) != 0)
            printf("%s cannot remove %s: %s\n", __PRETTY_FUNCTION__, name.c_str(), strerror(errno));
    printf("%s %zu %s files in /tmp, removed\n", __PRETTY_FUNCTION__, found.size(), KEYS[type]);
    return -3;
}

std::string DcHandler::upgradeFile() const
{
    std::lock_guard<std::mutex> g(m_upgradeLock);
    return m_upgradeFile;
}

// The caller must hold m_upgradeLock. The first entry whose address matches the low 8 bits is
// returned, or nullptr.
DcHandler::UpgradeModule* DcHandler::upgradeEntry(int address)
{
    for (UpgradeModule& e : m_replyList)
        if (e.address == (address & 0xFF))
            return &e;
    return nullptr;
}

int DcHandler::upgradeStatus(int address, int index)
{
    std::lock_guard<std::mutex> g(m_upgradeLock);
    const UpgradeModule* e = upgradeEntry(address);
    // For an address that is not in the list, the number of entries is returned. Index 6 is the
    // progress shared by all targets.
    if (!e)
        return int(m_replyList.size());
    switch (index) {
    case 0: return e->result[R_BOOT];
    case 1: return e->result[R_DECRYPT];
    case 2: return e->result[R_ERASE];
    case 3: return e->result[R_END];
    case 4: return e->result[R_LINE];
    case 5: return e->result[R_DATA];
    case 6: return m_progress;
    case 7: return e->result[R_SINGLE];
    default: return 0;
    }
}

int DcHandler::upgradeResult(int address, int which)
{
    std::lock_guard<std::mutex> g(m_upgradeLock);
    const UpgradeModule* e = upgradeEntry(address);
    return e ? e->result[which] : 0;
}

void DcHandler::setUpgradeResult(int address, int which, int value)
{
    std::lock_guard<std::mutex> g(m_upgradeLock);
    if (UpgradeModule* e = upgradeEntry(address))
        e->result[which] = value;
}

void DcHandler::decodeUpgradeReply(const CanFrame* f)
{
    int which;
    switch (f->pf) {
    case 0x81: which = R_BOOT; break;
    case 0x82: which = R_DECRYPT; break;
    case 0x84: which = R_ERASE; break;
    case 0x88: which = R_LINE; break;
    case 0x89: which = R_END; break;
    default: return;
    }
    const int code = f->data[0] | (f->data[1] << 8);
    // Only 0xCCCC (result 1) and 0x3333 (result -1) count; other codes change nothing.
    if (code != 0xCCCC && code != 0x3333)
        return;
    std::lock_guard<std::mutex> g(m_upgradeLock);
    if (m_countReplies && code == 0xCCCC && (which == R_BOOT || which == R_DECRYPT)) {
        // Every entry examined up to the sender counts: with the one default address, one a reply.
        for (const UpgradeModule& e : m_replyList) {
            ++m_replyCount;
            if (e.address == f->sa)
                break;
        }
    }
    if (UpgradeModule* e = upgradeEntry(f->sa))
        e->result[which] = code == 0xCCCC ? 1 : -1;
}

void DcHandler::sendUpgradeCmd(int step, int da)
{
    CanFrame f = commandFrame(1, UPGRADE_PF[step], da);
    f.sa = UPGRADE_ADDRESS;
    memcpy(f.data, upgradeCmdFrames[step], 8);
    send(&f);
}

// Frame k carries bytes 8k onward under PF 16k plus 6. Example: 20 bytes go as three frames, with
// PFs 6, 22 and 38.
void DcHandler::sendUpgradeLine(int address, const uint8_t* bytes, int n)
{
    for (int k = 0; 8 * k < n; ++k) {
        CanFrame f = commandFrame(1, k * 16 + 6, address);
        f.sa = UPGRADE_ADDRESS;
        memcpy(f.data, bytes + 8 * k, 8);
        send(&f);
    }
}

// False when an abort was asked before or during the wait.
bool DcHandler::upgradePause(int ms)
{
    if (m_upgradeAbort)
        return false;
    TimeSeam::waitMs(ms);
    return !m_upgradeAbort;
}

bool DcHandler::workListEmpty()
{
    std::lock_guard<std::mutex> g(m_upgradeLock);
    return m_workList.empty();
}

void DcHandler::dropFromWorkList(int address)
{
    std::lock_guard<std::mutex> g(m_upgradeLock);
    m_workList.erase(std::remove(m_workList.begin(), m_workList.end(), address), m_workList.end());
}

bool DcHandler::singleAnswerCheck(int address)
{
    bool several = m_replyCount > 1;
    // Waits up to six seconds for a second module to answer. When several answer, the work list is
    // emptied, so every later step is skipped.
    for (int s = 0; s < 6 && !several; ++s) {
        if (!upgradePause(1000))
            return false;
        several = m_replyCount > 1;
    }
    setUpgradeResult(address, R_SINGLE, several ? -2 : 1);
    if (several) {
        printf("DcHandler::singleAnswerCheck several modules answered at %d\n", address);
        std::lock_guard<std::mutex> g(m_upgradeLock);
        m_workList.clear();
    }
    return !several;
}

void DcHandler::waitStep(int which)
{
    std::vector<int> targets;
    {
        std::lock_guard<std::mutex> g(m_upgradeLock);
        targets = m_workList;
    }
    const bool single = m_countReplies && (which == R_BOOT || which == R_DECRYPT);
    // The poll budget is shared by every target. Once STEP_POLLS polls of 10 ms are spent, each
    // remaining target without a result of 1 goes straight to the resend list.
    int polls = 0;
    for (int address : targets) {
        for (;;) {
            const int r = upgradeResult(address, which);
            if (r == 1) {
                if (single)
                    singleAnswerCheck(address);
                break;
            }
            if (r == -1 || polls >= STEP_POLLS) {
                std::lock_guard<std::mutex> g(m_upgradeLock);
                m_resendList.push_back(uint8_t(address));
                if (UpgradeModule* e = upgradeEntry(address))
                    e->result[which] = 0;
                break;
            }
            if (!upgradePause(10))
                return;
            ++polls;
        }
        if (workListEmpty())
            return;
    }
}

void DcHandler::resendStep(int step, int which)
{
    const bool single = m_countReplies && (which == R_BOOT || which == R_DECRYPT);
    // Each round sends the step again to every waiting address on its own, 5 ms apart, then polls
    // with one budget for the whole round. A target that has not succeeded after UPGRADE_ROUNDS
    // rounds is marked -2 and leaves the work list.
    for (int round = 0; round < UPGRADE_ROUNDS; ++round) {
        std::vector<uint8_t> waiting;
        {
            std::lock_guard<std::mutex> g(m_upgradeLock);
            waiting = m_resendList;
        }
        if (waiting.empty())
            return;
        for (uint8_t address : waiting) {
            sendUpgradeCmd(step, address);
            if (!upgradePause(5))
                return;
        }
        int polls = 0;
        for (uint8_t address : waiting) {
            for (;;) {
                const int r = upgradeResult(address, which);
                if (r == 1) {
                    if (single)
                        singleAnswerCheck(address);
                    std::lock_guard<std::mutex> g(m_upgradeLock);
                    m_resendList.erase(std::remove(m_resendList.begin(), m_resendList.end(), address),
                        m_resendList.end());
                    break;
                }
                if (r == -1)
                    setUpgradeResult(address, which, 0);   // asked again next round
                if (r == -1 || polls >= STEP_POLLS)
                    break;
                if (!upgradePause(10))
                    return;
                ++polls;
            }
            if (workListEmpty())
                return;
        }
    }
    std::lock_guard<std::mutex> g(m_upgradeLock);
    for (uint8_t address : m_resendList) {
        if (UpgradeModule* e = upgradeEntry(address))
            e->result[which] = -2;
        m_workList.erase(std::remove(m_workList.begin(), m_workList.end(), int(address)), m_workList.end());
        printf("DcHandler::resendStep target %d failed step %d\n", address, step);
    }
    m_resendList.clear();
}

bool DcHandler::sendLineAcknowledged(int address, const uint8_t* bytes, int n)
{
    sendUpgradeLine(address, bytes, n);
    // The first send plus up to UPGRADE_ROUNDS resends. Each waits at most LINE_POLLS polls of 1
    // ms, and a -1 reply ends the wait early.
    for (int round = 0; round <= UPGRADE_ROUNDS; ++round) {
        if (round > 0)
            sendUpgradeLine(address, bytes, n);
        bool done = false;
        for (int polls = 0; polls < LINE_POLLS; ++polls) {
            const int r = upgradeResult(address, R_LINE);
            if (r == 1) {
                done = true;
                break;
            }
            if (r == -1)
                break;
            if (!upgradePause(1))
                return false;
        }
        // The result is cleared after every round, so the next line does not take this line's
        // acknowledgement.
        setUpgradeResult(address, R_LINE, 0);
        if (done)
            return true;
    }
    return false;
}

// Every target gets the same image, the one checked when the file was chosen.
void DcHandler::dataPhase(const UpgradeHexLine::Image& image)
{
    // i advances only past a target that was kept. Dropping one shifts the next target into
    // position i.
    size_t i = 0;
    for (;;) {
        int address;
        {
            std::lock_guard<std::mutex> g(m_upgradeLock);
            if (i >= m_workList.size())
                return;
            address = m_workList[i];
        }
        bool dropped = false;
        for (size_t k = 0; k < image.records.size() && !dropped; ++k) {
            const UpgradeHexLine::Image::Record& r = image.records[k];
            // Progress is added before each send and for every target, so it counts over the whole
            // pass. A dropped target's partial progress stays in it.
            m_progress += int(r.progress);
            if (!sendLineAcknowledged(address, image.bytes.data() + r.at, r.n)) {
                if (m_upgradeAbort)
                    return;
                printf("DcHandler::dataPhase target %d record %zu not acknowledged\n", address, k + 1);
                setUpgradeResult(address, R_DATA, -2);
                dropFromWorkList(address);
                dropped = true;
            }
        }
        if (m_upgradeAbort)
            return;
        if (!dropped) {
            m_progress += int(image.tailProgress);
            ++i;
        }
    }
}

void DcHandler::startUpgrade()
{
    // Device type 1 uses broadcast address 0xBF, and every other type uses 0x7F.
    const int broadcast = m_deviceType == 1 ? 0xBF : 0x7F;
    std::vector<int> targets;
    {
        std::lock_guard<std::mutex> g(m_upgradeLock);
        targets = m_workList;
        m_resendList.clear();
    }
    // The pass takes the image checked when the file was chosen, whatever became of the file
    // since; without one (no sound file chosen) no module is told to erase.
    UpgradeHexLine::Image image;
    {
        std::lock_guard<std::mutex> g(m_upgradeLock);
        // The checked image is taken out, so another pass needs the file chosen again. An empty
        // image marks each target's data result -1 and sends nothing.
        std::swap(image, m_upgradeImage);
        if (image.records.empty()) {
            printf("DcHandler::startUpgrade no checked file, nothing sent\n");
            for (int address : m_workList)
                if (UpgradeModule* e = upgradeEntry(address))
                    e->result[R_DATA] = -1;
            m_workList.clear();
            targets.clear();
        }
    }
    // Boot goes to each target on its own; decrypt, erase and end are broadcast, then awaited per
    // target.
    for (int address : targets) {
        sendUpgradeCmd(0, address);
        upgradePause(5);
    }
    waitStep(R_BOOT);
    resendStep(0, R_BOOT);
    if (!workListEmpty() && !m_upgradeAbort) {
        // The reply count and the first target's single-answer result are reset, so decrypt is
        // counted afresh.
        if (m_countReplies) {
            m_replyCount = 0;
            std::lock_guard<std::mutex> g(m_upgradeLock);
            if (!m_workList.empty())
                if (UpgradeModule* e = upgradeEntry(m_workList.front()))
                    e->result[R_SINGLE] = 0;
        }
        sendUpgradeCmd(1, broadcast);
        waitStep(R_DECRYPT);
        resendStep(1, R_DECRYPT);
    }
    if (!workListEmpty() && !m_upgradeAbort) {
        sendUpgradeCmd(2, broadcast);
        waitStep(R_ERASE);
        resendStep(2, R_ERASE);
    }
    if (!workListEmpty() && !m_upgradeAbort) {
        m_progress = 0;
        dataPhase(image);
    }
    if (!workListEmpty() && !m_upgradeAbort) {
        {
            std::lock_guard<std::mutex> g(m_upgradeLock);
            for (int address : m_workList)
                if (UpgradeModule* e = upgradeEntry(address))
                    e->result[R_DATA] = 1;
        }
        sendUpgradeCmd(3, broadcast);
        waitStep(R_END);
        resendStep(3, R_END);
    }
    // Reached on abort too, so the end command below is sent in every case.
    m_upgrading = false;
    commandSetting(22, 2, 1.0f);
}

void* DcHandler::upgradeThread(void* arg)
{
    // The thread name lets system tools tell this thread apart.
    pthread_setname_np(pthread_self(), "dc-upgrade");
    static_cast<DcHandler*>(arg)->startUpgrade();
    return nullptr;
}

void DcHandler::joinUpgrade()
{
    // upgradeSetting refuses a new pass while one runs, so this only waits out the last steps of a
    // finished pass.
    if (m_upgradeJoinable) {
        pthread_join(m_upgradeTid, nullptr);
        m_upgradeJoinable = false;
    }
}
