/*
 * Models the STS equipment in memory: switch 0, its controller 1, meters 10 and 11, and monitors
 * 20 to 27, each with analog, config, status and alarm tables of POINTS entries. setting() only
 * queues a write. Every reader first calls settle(), which applies a write after WRITE_MS for an
 * online module or reports no answer after the longer timeout, in queue order for each module.
 * Applied settings of modules 0 and 1 are written to per-module parameter files and kept as
 * operate records that are popped one at a time. One mutex guards all state; open() loads the
 * parameter files and must come before any setting is accepted.
 */
#include "modbusstsdata.h"
#include "paramfile.h"
#include "paramline.h"
#include "timeseam.h"

#include <math.h>
#include <set>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

namespace {

// Only these numbers exist: find() returns null for any other, and the accessors then answer -1 or
// -2.
const int kModuleNumbers[] = { 0, 1, 10, 11, 20, 21, 22, 23, 24, 25, 26, 27 };
// These bound the pending queue, which refuses more writes, and the operate and fault records,
// which drop their oldest entry.
const size_t kMaxPending = 256;
const size_t kMaxRecords = 64;
const size_t kMaxFaults = 256;
const char kFaultFile[] = "../log/stsfaultRecord.log";

// A value whose parameter line would not be exactly 16 bytes is refused.
bool lineFits(int index, float value)
{
    char line[ParamLine::SIZE + 1];
    // setting() and writeParamLine() both check this, so a queued value never turns out unwritable
    // once it is applied.
    return ParamLine::format(index, value, line) == 1;
}

void timeText(char (&out)[32])
{
    const time_t t = TimeSeam::wallTime();
    struct tm tmv;
    localtime_r(&t, &tmv);
    // Zero-filling first keeps the text terminated even if strftime writes nothing.
    memset(out, 0, sizeof out);
    strftime(out, sizeof out, "%Y-%m-%d %H:%M:%S", &tmv);
}

} // namespace

ModbusSTSData::ModbusSTSData(int address, const char* port, const char* lineSettings, int timeoutMs, int trace)
    : address_(address)
    , port_(port ? port : "")
    , lineSettings_(lineSettings ? lineSettings : "")
    , timeoutMs_(timeoutMs)
    , trace_(trace)
    , open_(false)
{
    // Every module starts online, with result 0 and zeroed tables. seed() then sets the defaults,
    // and parameter files are read only later, by open().
    for (int n : kModuleNumbers) {
        Module m;
        m.number = n;
        m.online = true;
        m.result = 0;
        m.analog.assign(POINTS, 0.0f);
        m.config.assign(POINTS, 0.0f);
        m.status.assign(POINTS, 0);
        m.alarm.assign(POINTS, 0);
        modules_.push_back(m);
    }
    seed();
}

ModbusSTSData::~ModbusSTSData()
{
}

std::string ModbusSTSData::paramPath(int id)
{
    char path[64];
    // For example, id 1 gives "../conf-sts/param_1.ini", relative to the working directory.
    snprintf(path, sizeof path, "../conf-sts/param_%d.ini", id);
    return path;
}

// Linear search; seed() and loadParams() dereference the result without a check and rely on
// kModuleNumbers.
ModbusSTSData::Module* ModbusSTSData::find(int module)
{
    for (Module& m : modules_) {
        if (m.number == module)
            return &m;
    }
    return nullptr;
}

// A switch between grid and load at 230 V / 50 Hz carrying about 10 kW and eight monitors that
// see healthy insulation.
void ModbusSTSData::seed()
{
    Module& sw = *find(0);
    const float gridV[3] = { 230.1f, 229.8f, 230.4f }, gridI[3] = { 15.2f, 15.0f, 15.1f };
    const float loadV[3] = { 229.9f, 230.2f, 230.0f }, loadI[3] = { 12.1f, 12.0f, 12.2f };
    float gridP = 0, loadP = 0;
    for (int k = 0; k < 3; ++k) {
        sw.analog[0 + k] = gridV[k];
        sw.analog[3 + k] = gridI[k];
        sw.analog[27 + k] = loadV[k];
        sw.analog[30 + k] = loadI[k];
        // Worked example: grid phases give 3.50 + 3.45 + 3.48 ≈ 10.42 kW, and load phases give
        // about 8.35 kW.
        gridP += gridV[k] * gridI[k] / 1000.0f;
        loadP += loadV[k] * loadI[k] / 1000.0f;
    }
    sw.analog[6] = 50.0f;
    sw.analog[33] = 50.0f;
    sw.analog[21] = gridP;
    sw.analog[48] = loadP;
    // Protection thresholds at the defaults the settings page names; calibration factors 1.
    sw.config[41] = 1.0f;
    sw.config[44] = 1.10f;
    sw.config[45] = 0.85f;
    sw.config[46] = 1.00f;
    sw.config[47] = -1.50f;
    for (int i = 101; i <= 112; ++i)
        sw.config[i] = 1.0f;
    // The grid-code parameters. The panel takes a parameter file whose 60, 61 and 70 are all
    // zero for an old installation, so the defaults are not zero there.
    const float gridCode[19] = { 1.10f, 0.85f, 1.20f, 0.50f, 0.20f, 0.16f, 51.5f, 47.5f, 0.20f, 0.20f,
        2.00f, 0.90f, 1.10f, 60.0f, 1.0f, 0.5f, 0.5f, 10.0f, 10.0f };
    for (int i = 0; i < 19; ++i)
        sw.config[60 + i] = gridCode[i];

    Module& own = *find(1);
    own.status[18] = 1; // grid-side contact closed
    own.status[19] = 1; // load-side contact closed
    own.analog[66] = 101.0f;
    own.analog[67] = 201.0f;
    own.config[20] = 230.0f;
    own.config[21] = 50.0f;

    // No meter is fitted unless the equipment side reports one: both are silent and read 0.
    find(10)->online = false;
    find(11)->online = false;

    // Monitors: bus voltage, resistances to ground in kilohms, no bus fault, normal mode.
    for (int i = 0; i < MONITORS; ++i) {
        Module& m = *find(20 + i);
        m.analog[0] = 760.0f;
        m.analog[4] = 5000.0f;
        m.analog[5] = 5000.0f;
        m.config[23] = 1.0f;
    }
}

int ModbusSTSData::open()
{
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    loadParams(0);
    loadParams(1);
    if (trace_)
        printf("ModbusSTSData::open address=%d port=%s line=%s timeout=%d (stand-in, no serial line)\n",
            address_, port_.c_str(), lineSettings_.c_str(), timeoutMs_);
    return 0;
}

int ModbusSTSData::close()
{
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = false;
    return 0;
}

// Completes every queued setting whose round trip is over, oldest first per module.
void ModbusSTSData::settle()
{
    if (pending_.empty())
        return;
    const int64_t now = TimeSeam::monotonicMs();
    // Offline writes wait for the longer of the two times, so a timeout below WRITE_MS still waits
    // WRITE_MS.
    int wait = timeoutMs_ < WRITE_MS ? WRITE_MS : timeoutMs_;
    std::set<int> blocked;
    for (auto it = pending_.begin(); it != pending_.end();) {
        Module* m = find(it->module);
        if (!m || blocked.count(it->module)) {
            ++it;
            continue;
        }
        // The first entry of a module that is not yet due blocks that module's later entries,
        // which keeps each module's writes in order. Results are 0 for applied, 1 for no answer,
        // and 2 while entries are still queued.
        const int64_t due = it->queuedMs + (m->online ? WRITE_MS : wait);
        if (now < due) {
            blocked.insert(it->module);
            ++it;
            continue;
        }
        if (m->online) {
            apply(*m, *it);
            m->result = 0;
        } else {
            printf("ModbusSTSData::setting module=%d index=%d no answer\n", it->module, it->index);
            m->result = 1;
        }
        it = pending_.erase(it);
    }
    for (const Pending& p : pending_) {
        if (Module* m = find(p.module))
            m->result = 2;
    }
}

// Runs under the caller's lock, from settle().
void ModbusSTSData::apply(Module& m, const Pending& p)
{
    const float old = m.config[p.index];
    m.config[p.index] = p.value;
    // Writing 1 to the switch's index 2 clears every alarm of modules 0 and 1 and statuses 12 and
    // 13 of module 1.
    if (m.number == 0 && p.index == 2 && p.value == 1.0f) {
        // Clearing the switch's faults.
        Module& own = *find(1);
        for (int& a : own.alarm)
            a = 0;
        for (int& a : m.alarm)
            a = 0;
        own.status[12] = 0;
        own.status[13] = 0;
    }
    if (m.number == 0 && p.index >= 101 && p.index <= 112 && old != 0.0f && p.value != 0.0f) {
        // A new calibration coefficient shows in its channel's reading at once.
        static const int reading[12] = { 0, 1, 2, 3, 4, 5, 27, 28, 29, 30, 31, 32 };
        // For example, with old coefficient 1.0 and new 1.02, grid voltage A reads 230.1 × 1.02 ≈
        // 234.7. If either coefficient is zero, the reading is left unchanged.
        m.analog[reading[p.index - 101]] *= p.value / old;
    }
    if (m.number == 0 && p.index >= 113 && p.index <= 115) {
        // A debug address picks a value of the switch, reported as analog 63..65.
        const int at = int(p.value);
        // For example, setting index 114 to 6 copies the frequency, 50, into analog 64; an address
        // outside 0..POINTS-1 gives 0.
        m.analog[63 + p.index - 113] = at >= 0 && at < POINTS ? m.analog[at] : 0.0f;
    }
    // Only the switch and its controller have parameter files and operate records.
    if (m.number != 0 && m.number != 1)
        return;
    writeParamLine(m.number, p.index, p.value);
    OperateRecord r;
    memset(&r, 0, sizeof r);
    timeText(r.time);
    r.oid = p.index;
    r.modules = RECORD_CODE;
    r.rdata = old;
    r.mdata = p.value;
    if (records_.size() >= kMaxRecords)
        records_.pop_front();
    records_.push_back(r);
}

int ModbusSTSData::getAnalog(int module, int index, float* out)
{
    if (!out)
        return -1;
    std::lock_guard<std::mutex> lock(mutex_);
    settle();
    *out = 0.0f;
    Module* m = find(module);
    if (!m)
        return -2;
    if (index < 0 || index >= POINTS)
        return -1;
    *out = m->analog[index];
    return 0;
}

int ModbusSTSData::getStatus(int module, int index)
{
    std::lock_guard<std::mutex> lock(mutex_);
    settle();
    Module* m = find(module);
    if (!m || index < 0 || index >= POINTS)
        return -1;
    // Status 0 is communication: 1 only when the data source is open and the module is online.
    if (index == 0)
        return open_ && m->online ? 1 : 0;
    return m->status[index];
}

int ModbusSTSData::getAlarm(int module, int index)
{
    std::lock_guard<std::mutex> lock(mutex_);
    settle();
    Module* m = find(module);
    if (!m || index < 0 || index >= POINTS)
        return -1;
    return m->alarm[index];
}

int ModbusSTSData::getConfig(int module, int index, float* out)
{
    if (!out)
        return -1;
    std::lock_guard<std::mutex> lock(mutex_);
    settle();
    *out = 0.0f;
    Module* m = find(module);
    if (!m)
        return -2;
    if (index < 0 || index >= POINTS)
        return -1;
    *out = m->config[index];
    return 0;
}

// broadcastFlag is not used. The result is -2 for an unknown module or a full queue, and -1 when
// closed, out of range, or when the value does not fit a parameter line.
int ModbusSTSData::setting(int module, int index, float value, int broadcastFlag)
{
    (void)broadcastFlag;
    std::lock_guard<std::mutex> lock(mutex_);
    settle();
    Module* m = find(module);
    if (!m)
        return -2;
    if (!open_ || index < 0 || index >= POINTS || !lineFits(index, value)) {
        printf("ModbusSTSData::setting refused module=%d index=%d value=%f open=%d\n", module, index,
            double(value), int(open_));
        return -1;
    }
    if (pending_.size() >= kMaxPending)
        return -2;
    if (trace_)
        printf("ModbusSTSData::setting module=%d index=%d value=%f\n", module, index, double(value));
    pending_.push_back(Pending { module, index, value, TimeSeam::monotonicMs() });
    // Result 2 holds until settle() applies the write or times it out.
    m->result = 2;
    return 0;
}

int ModbusSTSData::getSettingResult(int module)
{
    std::lock_guard<std::mutex> lock(mutex_);
    settle();
    Module* m = find(module);
    if (!m)
        return -2;
    if (!open_)
        return -1;
    return m->result;
}

// Pops the oldest record: returns 1 with a record, 0 when none is left, and -1 when out is null or
// the source is closed.
int ModbusSTSData::getOperateRecord(OperateRecord* out)
{
    if (!out)
        return -1;
    std::lock_guard<std::mutex> lock(mutex_);
    settle();
    memset(out, 0, sizeof *out);
    if (!open_)
        return -1;
    if (records_.empty())
        return 0;
    *out = records_.front();
    records_.pop_front();
    return 1;
}

int ModbusSTSData::getVersion(char* buf, int len)
{
    if (!buf || len <= 0)
        return -1;
    // The fixed text is truncated to len - 1 characters if it is longer.
    snprintf(buf, size_t(len), "%s", "libsts stand-in 1.00");
    return 0;
}

// The fault accessors neither settle nor require open().
int ModbusSTSData::getFaultRecordSize()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return int(faults_.size());
}

int ModbusSTSData::getFaultRecord(int i, FaultRecord* out)
{
    if (!out)
        return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    if (i < 0 || i >= int(faults_.size()))
        return 0;
    *out = faults_[size_t(i)];
    return 1;
}

int ModbusSTSData::setAnalog(int module, int index, float value)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Module* m = find(module);
    if (!m || index < 0 || index >= POINTS)
        return -1;
    m->analog[index] = value;
    return 0;
}

int ModbusSTSData::setStatus(int module, int index, int value)
{
    // setOnline takes the lock itself, so this branch returns before locking.
    if (index == 0)
        return setOnline(module, value != 0);
    std::lock_guard<std::mutex> lock(mutex_);
    Module* m = find(module);
    if (!m || index < 0 || index >= POINTS)
        return -1;
    m->status[index] = value;
    return 0;
}

int ModbusSTSData::setAlarm(int module, int index, int value)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Module* m = find(module);
    if (!m || index < 0 || index >= POINTS)
        return -1;
    m->alarm[index] = value;
    return 0;
}

int ModbusSTSData::setOnline(int module, bool online)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Module* m = find(module);
    if (!m)
        return -1;
    m->online = online;
    return 0;
}

void ModbusSTSData::addFaultRecord(const FaultRecord& record)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (faults_.size() >= kMaxFaults)
        faults_.erase(faults_.begin());
    faults_.push_back(record);
    for (size_t i = 0; i < faults_.size(); ++i)
        faults_[i].index = int32_t(i);
    writeFaultFile();
}

void ModbusSTSData::writeFaultFile()
{
    // Called under the lock; the file is truncated and rewritten from faults_ each time.
    FILE* f = fopen(kFaultFile, "wb");
    if (!f) {
        printf("ModbusSTSData::addFaultRecord cannot write %s\n", kFaultFile);
        return;
    }
    for (const FaultRecord& r : faults_) {
        // The time field may fill its whole array with no terminator, so it is copied into a
        // buffer one byte larger.
        char t[sizeof r.time + 1];
        memcpy(t, r.time, sizeof r.time);
        t[sizeof r.time] = '\0';
        fprintf(f, "%d\t%s\t%d\t%d\n", int(r.index), t, int(r.type), int(r.module));
    }
    fclose(f);
}

// Takes the stored parameters of module 0 or 1 over the defaults and adds the lines the file
// lacks, creating it when missing, so that it always holds a line for every parameter.
void ModbusSTSData::loadParams(int id)
{
    Module& m = *find(id);
    const std::string path = paramPath(id);
    // The certification switch-over replaces these files whole under the same lock.
    ParamFileLock writing(path);
    std::vector<bool> have(POINTS, false);
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char line[256];
        // Only lines that end in a newline are read, so a last line that was cut off is skipped.
        while (fgets(line, sizeof line, f) && strchr(line, '\n')) {
            int index = 0;
            float value = 0.0f;
            if (!ParamLine::parse(line, &index, &value))
                continue;   // a damaged line costs only itself
            if (index >= 0 && index < POINTS) {
                m.config[size_t(index)] = value;
                have[size_t(index)] = true;
            }
        }
        fclose(f);
    }
    // What a patch holds must not be laid out beside it; the values read stay.
    if (writing.state() == ParamFileLock::Busy) {
        printf("ModbusSTSData::open %s is held by another writer, its missing lines not laid out\n", path.c_str());
        return;
    }
    // Opens the existing file for update, or creates it when missing, and then writes a line only
    // for each index it lacked.
    FILE* f = fopen(path.c_str(), "r+b");
    if (!f)
        f = fopen(path.c_str(), "w+b");
    if (!f) {
        printf("ModbusSTSData::open cannot write %s\n", path.c_str());
        return;
    }
    for (int i = 0; i < POINTS; ++i) {
        if (!have[size_t(i)])
            ParamLine::writeAt(f, i, m.config[size_t(i)]);
    }
    fclose(f);
}

void ModbusSTSData::writeParamLine(int id, int index, float value)
{
    if (!lineFits(index, value))
        return;
    const std::string path = paramPath(id);
    {
        ParamFileLock writing(path);
        if (writing.state() == ParamFileLock::Busy) {
            printf("ModbusSTSData::setting %s is held by another writer, line %d not written\n", path.c_str(), index);
            return;
        }
        if (FILE* f = fopen(path.c_str(), "r+b")) {
            if (ParamLine::writeAt(f, index, value) != 1)
                printf("ModbusSTSData::setting cannot write %s\n", path.c_str());
            fclose(f);
            return;
        }
    }
    // The file went away: lay it out again from the table, which holds the new value.
    loadParams(id);
}
