// DC/DC link: fault upload and record, and the waveform captured around a fault.
#include "dchandler.h"
#include "dchandler_p.h"
#include "faultrecordfile.h"

#include <stdio.h>
#include <string.h>
#include <string>

namespace {
// Snapshot positions of the history kept before and after a fault.
const int BEFORE_FAULT[8] = { 0, 12, 28, 44, 52, 56, 58, 59 };
const int AFTER_FAULT[8] = { 0, 1, 3, 7, 15, 31, 47, 59 };
}

DcHandler::RealAnalogStruct DcHandler::snapshot(int m) const
{
    RealAnalogStruct s;
    memset(&s, 0, sizeof s);
    for (int i = 0; i < 32; ++i)
        s.values[i] = m_analog[m][i];
    return s;
}

void DcHandler::RealFaultData()
{
    for (int m = 1; m <= MODULES; ++m) {
        if (!online(m))
            continue;
        const RealAnalogStruct now = snapshot(m);
        std::deque<RealAnalogStruct>& history = m_history[m];
        FaultRealDataLog& record = m_waveRecord[m];
        if (!m_faultSeen[m]) {
            if (history.size() > HISTORY - 1)
                history.pop_front();
            history.push_back(now);
        } else if (m_preCapture[m]) {
            FaultWaveRing::get_time(&record.time);
            // A history shorter than a minute leaves its slots empty rather than holding the
            // previous fault's snapshots.
            for (int k = 0; k < 8; ++k) {
                if (history.size() == HISTORY)
                    memcpy(record.snapshots[k], history[BEFORE_FAULT[k]].values, sizeof record.snapshots[0]);
                else
                    memset(record.snapshots[k], 0, sizeof record.snapshots[0]);
            }
            history.clear();
            m_preCapture[m] = 0;
        } else {
            if (history.size() <= HISTORY - 1)
                history.push_back(now);
            if (history.size() == HISTORY) {
                for (int k = 0; k < 8; ++k)
                    memcpy(record.snapshots[9 + k], history[AFTER_FAULT[k]].values, sizeof record.snapshots[0]);
                record.module = m;
                writeFaultRealData(&record);
                m_faultSeen[m] = 0;
            }
        }
    }
}

int DcHandler::writeFaultRealData(FaultRealDataLog* record)
{
    return m_waveRing.writeFaultRealData(record);
}

int DcHandler::faultRequest(int module, int upload, const char* function)
{
    if (!isModule(module)) {
        printf("%s(%d)-modulenum error\n", function, module);
        return -1;
    }
    CanFrame f = commandFrame(2, COMMAND_PF, MODULE_BASE + module);
    f.data[0] = 6;
    f.data[2] = uint8_t(upload);
    return send(&f);
}

int DcHandler::faultUpNow(int module)
{
    return faultRequest(module, 1, __PRETTY_FUNCTION__);
}

int DcHandler::faultUpStop(int module)
{
    return faultRequest(module, 0, __PRETTY_FUNCTION__);
}

void DcHandler::decodeFaultFrame(int m, int pf)
{
    m_faultSeen[m] = 1;
    m_preCapture[m] = 1;
    memset(m_waveRecord[m].snapshots[8], 0, sizeof m_waveRecord[m].snapshots[8]);
    for (int i = 0; i < 32; ++i)
        m_waveRecord[m].snapshots[8][i] = m_analog[m][i];
    if (pf - FIRST_FAULT_PF < FAULT_FRAMES)
        collectFaultFrame(m, pf - FIRST_FAULT_PF);
}

// Frames of one upload may come twice (a receiver takes a frame again when an error hits its
// last bit) or out of order, and a slow module spreads them over seconds, so each frame sets its
// own bit and an upload has no time limit. A frame already held with the same data changes
// nothing, nor does the frame that completed the last stored upload coming again at once. The
// next upload is told apart only by what one upload cannot hold: a frame already held with other
// data, PF 48 again after other frames (a module begins every upload with it), or a pause far
// longer than a module leaves between two frames. The upload being collected is then dropped, so
// that a record never holds frames of two uploads.
// An upload whose PF 48 came after some of its frames may instead be the tail of one upload and
// the head of the next: it is stored only once the frame after it, or a pause, shows it whole. A
// frame that came before PF 48 arriving again with other data shows the next upload; the frames
// from that PF 48 on are then kept as its own.
void DcHandler::collectFaultFrame(int m, int k)
{
    uint32_t& mask = m_faultMask[m];
    const uint32_t bit = uint32_t(1) << k;
    uint8_t data[8];
    memcpy(data, m_raw[m][FIRST_FAULT_PF + k], sizeof data);
    const double now = getCurrentTimeMillis();
    const int prev = m_faultLast[m];
    const bool paused = mask != 0 && now - m_faultTime[m] > FAULT_PAUSE_MS;
    m_faultLast[m] = k;
    m_faultTime[m] = now;
    const bool same = memcmp(m_faultFrames[m][k], data, 8) == 0;
    if (mask == 0 && m_faultStored[m] == k && same)
        return;
    m_faultStored[m] = -1;
    const bool beforeFirst = k != 0 && (mask & bit) && (mask & 1) && m_faultOrder[m][k] < m_faultOrder[m][0];
    uint32_t keep = 0;   // frames of the upload being collected that belong to the next
    bool next = false;
    if (m_faultWaiting[m]) {
        if (!paused && same && (k != 0 || prev == 0))
            return;
        m_faultWaiting[m] = 0;
        if (!paused && !same && beforeFirst) {
            next = true;
            keep = framesFromFirst(m);
        } else {
            storeFaultUpload(m);
        }
    } else if (paused) {
        next = true;
    } else if (mask & bit) {
        if (same && (k != 0 || prev == 0))
            return;
        next = true;
        if (!same && beforeFirst)
            keep = framesFromFirst(m);
    }
    if (next) {
        dropFaultUpload(m, mask & ~keep);
        mask = keep;
    }
    memcpy(m_faultFrames[m][k], data, 8);
    m_faultOrder[m][k] = ++m_faultCount[m];
    mask |= bit;
    if (mask == FAULT_MASK_FULL) {
        faultUpStop(m);
        if (framesFromFirst(m) == FAULT_MASK_FULL) {
            storeFaultUpload(m);
            m_faultStored[m] = k;
        } else {
            m_faultWaiting[m] = 1;
        }
    }
}

uint32_t DcHandler::framesFromFirst(int m) const
{
    uint32_t from = 0;
    if (!(m_faultMask[m] & 1))
        return 0;
    for (int j = 0; j < FAULT_FRAMES; ++j)
        if ((m_faultMask[m] & (uint32_t(1) << j)) && m_faultOrder[m][j] >= m_faultOrder[m][0])
            from |= uint32_t(1) << j;
    return from;
}

void DcHandler::storeFaultUpload(int m)
{
    faultSave(uint8_t(m));
    m_faultMask[m] = 0;
    m_faultWaiting[m] = 0;
}

void DcHandler::settleFaultUploads()
{
    const double now = getCurrentTimeMillis();
    for (int m = 1; m <= MODULES; ++m)
        if (m_faultWaiting[m] && now - m_faultTime[m] > FAULT_PAUSE_MS)
            storeFaultUpload(m);
}

void DcHandler::dropFaultUpload(int m, uint32_t held)
{
    const int dropped = ++m_faultUploadsDropped;
    if (m_trace)
        printf("DcHandler::collectFaultFrame module %d: a fault upload with %d of its %d frames dropped (%d so far)\n",
            m, __builtin_popcount(held), int(FAULT_FRAMES), dropped);
}

void DcHandler::faultSave(unsigned char module)
{
    if (!isModule(module)) {
        printf("%s(%d)-modulenum error\n", __PRETTY_FUNCTION__, module);
        return;
    }
    FaultRecord& r = *m_faultRecord;
    memset(&r, 0, sizeof r);
    const std::string time = localTimeText();
    strncpy(r.time, time.c_str(), sizeof r.time - 1);
    r.type = 2;
    r.module = module;
    // Column c holds frames 3c..3c+2; row 4 * (frame within its three) + word. The frames are the
    // upload's as collected: the raw store may already hold a frame of the next.
    for (int k = 0; k < FAULT_FRAMES; ++k) {
        const uint8_t* frame = m_faultFrames[module][k];
        uint8_t* raw = m_raw[module][FIRST_FAULT_PF + k];
        const bool consumed = memcmp(raw, frame, 8) == 0;
        for (int w = 0; w < 4; ++w) {
            r.data[4 * (k % 3) + w][k / 3] = uint16_t(frame[2 * w] | (frame[2 * w + 1] << 8));
            if (consumed)
                raw[2 * w] = raw[2 * w + 1] = 0;
        }
    }
    m_faultFile->add(&r);
    m_faultFile->write();
}

int DcHandler::getFaultRecordSize()
{
    return m_faultFile->size();
}

int DcHandler::getFaultRecord(int i, FaultRecord* out)
{
    m_faultFile->get(i, out);
    return 0;
}
