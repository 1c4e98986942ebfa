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
// last bit) or out of order, so each frame sets its own bit. A frame already held with the same
// data changes nothing. The next upload is told apart by what one upload cannot hold: a frame
// already held with other data, PF 48 after frames other than itself and its neighbour PF 49 (a
// module sends PF 48 first; only in swapped or reversed order does it follow PF 49), or a frame
// more than two seconds after the upload's first (an upload is a burst of some tens of
// milliseconds; the rest leaves room for a receive thread held up by a file write). The upload
// being collected is then dropped, so a record never holds frames of two uploads.
void DcHandler::collectFaultFrame(int m, int k)
{
    uint32_t& mask = m_faultMask[m];
    const uint32_t bit = uint32_t(1) << k;
    const uint8_t* data = m_raw[m][FIRST_FAULT_PF + k];
    const double now = getCurrentTimeMillis();
    const int prev = m_faultLast[m];
    m_faultLast[m] = k;
    bool next = false;
    if (mask != 0 && now - m_faultStart[m] > FAULT_UPLOAD_MS)
        next = true;
    else if (k == 0 && (mask & ~bit) != 0 && prev != 0 && prev != 1)
        next = true;
    else if (mask & bit)
        next = memcmp(m_faultFrames[m][k], data, 8) != 0;
    if (next) {
        dropFaultUpload(m, mask);
        mask = 0;
    }
    if (mask & bit)
        return;
    if (mask == 0)
        m_faultStart[m] = now;
    memcpy(m_faultFrames[m][k], data, 8);
    mask |= bit;
    if (mask == FAULT_MASK_FULL) {
        faultUpStop(m);
        faultSave(uint8_t(m));
        mask = 0;
    }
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
    // Column c holds frames 3c..3c+2; row 4 * (frame within its three) + word.
    for (int k = 0; k < FAULT_FRAMES; ++k) {
        uint8_t* raw = m_raw[module][FIRST_FAULT_PF + k];
        for (int w = 0; w < 4; ++w) {
            r.data[4 * (k % 3) + w][k / 3] = uint16_t(raw[2 * w] | (raw[2 * w + 1] << 8));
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
