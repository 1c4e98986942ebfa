/*
 * Builds and reads Modbus RTU frames in one fixed buffer. Setters fill node, function, address and
 * count, addInfoData appends a write body into the data area, and getBuffer copies that body
 * behind the header and appends the CRC. parse either scans received bytes for the reply to the
 * request just built, or takes a request apart. Either way the accepted frame is copied to the
 * front of the buffer, where getInfoData decodes values at byte offsets. A body must be appended
 * after clearBuffer and before getBuffer, because the cursor into the data area is reset only by
 * clearBuffer and by parsing.
 */
#include "modbusframe.h"

#include "modbusconstants.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

namespace cp {

namespace {

const int kBufferSize = ModbusConstants::FRAME_BUFFER_SIZE;

// High byte first, as Modbus sends words; only the low 16 bits of v are kept.
void put16(unsigned char* p, int v)
{
    p[0] = (unsigned char)((v >> 8) & 0xFF);
    p[1] = (unsigned char)(v & 0xFF);
}

unsigned get16(const unsigned char* p)
{
    return (unsigned)p[0] << 8 | p[1];
}

uint32_t get32(const unsigned char* p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// The codes a frame is built and answered for: reads 1 to 4, single writes 5 and 6, and write
// multiple 16.
bool isReplyCode(int fc)
{
    return (fc >= 1 && fc <= 6) || fc == 16;
}

}

ModbusFrame::ModbusFrame(bool request)
    : m_length(0), m_cursor(DATA_AREA), m_request(request), m_crcOrder(0), m_node(0), m_fun(0), m_id(0),
      m_count(0), m_bytes(0), m_value(0), m_error(0), m_trace(false)
{
    memset(m_buffer, 0, sizeof m_buffer);
}

int ModbusFrame::clearBuffer()
{
    memset(m_buffer, 0, sizeof m_buffer);
    m_length = 0;
    m_cursor = DATA_AREA;
    return 0;
}

// Widths bound both decoding and encoding: for example type 9 takes 4 bytes and type 4 one.
int ModbusFrame::typeSize(int type)
{
    switch (type) {
    case 1: case 4: case 7:
        return 1;
    case 0: case 5: case 6: case 8: case 11:
        return 2;
    case 2: case 3: case 9: case 10:
        return 4;
    default:
        return 0;
    }
}

// The CRC covers bytes 0 to at-1 and goes high byte first at at; the return is the frame length,
// so at 6 gives 8.
int ModbusFrame::appendCrc(int at)
{
    int crc = ModbusConstants::getCheckSum(m_buffer, at, m_crcOrder);
    put16(m_buffer + at, crc);
    return at + 2;
}

unsigned char* ModbusFrame::getBuffer()
{
    return m_request ? buildRequest() : buildResponse();
}

unsigned char* ModbusFrame::buildRequest()
{
    m_length = 0;
    m_buffer[0] = (unsigned char)m_node;
    m_buffer[1] = (unsigned char)m_fun;
    int n = m_cursor - DATA_AREA;
    // A cursor at or past the end of the 256-byte data area means the body overflowed; no frame is
    // built and m_length stays 0, as it does for an unknown code.
    if (m_cursor >= DATA_AREA + DATA_AREA_SIZE)
        return nullptr;
    int at = 2;
    switch (m_fun) {
    case 1: case 2: case 3: case 4:
        put16(m_buffer + 2, m_id);
        put16(m_buffer + 4, m_count);
        at = 6;
        break;
    case 5: case 6:
        put16(m_buffer + 2, m_id);
        put16(m_buffer + 4, m_value);
        at = 6;
        break;
    case 16:
        put16(m_buffer + 2, m_id);
        put16(m_buffer + 4, m_count);
        m_buffer[6] = (unsigned char)m_bytes;
        // The body moves from offset 2000 to just after the byte count: 8 body bytes end at 15,
        // and the CRC makes 17. m_bytes goes out as set and is not checked against n.
        memcpy(m_buffer + 7, m_buffer + DATA_AREA, n);
        at = 7 + n;
        break;
    default:
        return nullptr;
    }
    m_length = appendCrc(at);
    return m_buffer;
}

unsigned char* ModbusFrame::buildResponse()
{
    m_length = 0;
    m_buffer[0] = (unsigned char)m_node;
    m_buffer[1] = (unsigned char)m_fun;
    int n = m_cursor - DATA_AREA;
    if (m_cursor >= DATA_AREA + DATA_AREA_SIZE)
        return nullptr;
    int at = 2;
    // An exception answer is node, code with bit 7, exception code and CRC, 5 bytes in all; any
    // code not handled below gets only node, code and CRC.
    if (m_fun & 0x80) {
        m_buffer[2] = (unsigned char)m_error;
        at = 3;
    } else if (m_fun == 3 || m_fun == 4) {
        // The byte count comes from the collected body, not from m_count.
        m_buffer[2] = (unsigned char)n;
        memcpy(m_buffer + 3, m_buffer + DATA_AREA, n);
        at = 3 + n;
    } else if (m_fun == 5 || m_fun == 6) {
        put16(m_buffer + 2, m_id);
        put16(m_buffer + 4, m_value);
        at = 6;
    } else if (m_fun == 16) {
        put16(m_buffer + 2, m_id);
        put16(m_buffer + 4, m_count);
        at = 6;
    }
    m_length = appendCrc(at);
    return m_buffer;
}

int ModbusFrame::parse(const unsigned char* data, int len)
{
    // No earlier answer's exception may outlive a parse that finds none.
    if (m_request) {
        m_error = 0;
        m_exceptionReply = false;
    }
    // Four bytes is the shortest frame that can hold a CRC; anything larger than the buffer could
    // not be copied in.
    if (!data || len < 4 || len > kBufferSize)
        return -1;
    return m_request ? parseReply(data, len) : parseRequest(data, len);
}

int ModbusFrame::parseReply(const unsigned char* data, int len)
{
    clearBuffer();
    const unsigned char node = (unsigned char)m_node;
    int exception = -1;
    int i = 0;
    // The scan moves a byte at a time to this node's address, so noise or a stale frame ahead of
    // the reply is passed over.
    while (i + 1 < len) {
        if (data[i] != node) {
            ++i;
            continue;
        }
        int fc = data[i + 1];
        // An exception to this request is refused like any other answer that is no reply, but
        // its code is kept: it is a whole answer, after which nothing more comes.
        if (fc == (m_fun | 0x80) && isReplyCode(m_fun) && i + 5 <= len) {
            // The exception is checked with the CRC order a reply to this code would use, over
            // node, code and exception byte.
            const int order = m_fun == 16 ? 1 : m_crcOrder;
            if (ModbusConstants::getCheckSum(data + i, 3, order) == (int)get16(data + i + 3))
                exception = data[i + 2];
        }
        // Only a reply to this request counts: a late echo of an earlier write must not be
        // taken as the answer to a read.
        if (!isReplyCode(fc) || fc != m_fun) {
            ++i;
            continue;
        }
        if (fc <= 4) {
            // Coils and inputs pack 8 to a byte and registers take 2 bytes each: 10 coils expect 2
            // bytes, 10 registers 20.
            int expected = fc <= 2 ? (m_count + 7) / 8 : 2 * m_count;
            // A candidate that fails any check skips its node and code bytes, and the scan
            // resumes.
            if (i + 2 >= len) {
                i += 2;
                continue;
            }
            int bc = data[i + 2];
            if (bc != expected || i + 3 + bc + 2 > len) {
                i += 2;
                continue;
            }
            int crc = ModbusConstants::getCheckSum(data + i, 3 + bc, m_crcOrder);
            if (crc != (int)get16(data + i + 3 + bc)) {
                i += 2;
                continue;
            }
            // The reply lands at the buffer start, so its data begins at offset 3; m_count then
            // holds the byte count rather than the number asked for.
            memcpy(m_buffer, data + i, 5 + bc);
            m_length = 5 + bc;
            m_count = bc;
            return 0;
        }
        // A write echo is always 8 bytes: node, code, two words and the CRC.
        if (i + 8 > len) {
            i += 2;
            continue;
        }
        // A write-multiple reply is taken in the standard order whatever the flag.
        int order = fc == 16 ? 1 : m_crcOrder;
        int crc = ModbusConstants::getCheckSum(data + i, 6, order);
        if (crc != (int)get16(data + i + 6)) {
            i += 2;
            continue;
        }
        memcpy(m_buffer, data + i, 8);
        m_length = 8;
        // The echoed address and value or count replace the fields that were sent.
        m_id = (int)get16(data + i + 2);
        if (fc == 16)
            m_count = (int)get16(data + i + 4);
        else
            m_value = (int)get16(data + i + 4);
        return 0;
    }
    // An exception is reported only when no valid reply was found anywhere in the bytes.
    if (exception >= 0) {
        m_error = exception;
        m_exceptionReply = true;
    }
    return -3;
}

int ModbusFrame::parseRequest(const unsigned char* data, int len)
{
    clearBuffer();
    // Every request handled here is at least 8 bytes; any code other than 16 is read with the same
    // fixed layout.
    if (len < 8)
        return -5;
    m_node = data[0];
    m_fun = data[1];
    m_id = (int)get16(data + 2);
    if (m_fun == 5 || m_fun == 6) {
        m_value = (int)get16(data + 4);
    } else {
        m_count = (int)get16(data + 4);
    }
    int total = 8;
    if (m_fun == 16) {
        m_bytes = data[6];
        // A byte count of 4 gives 13 bytes. The body is also placed in the data area, and the
        // cursor is moved past it.
        total = 7 + m_bytes + 2;
        if (total > len)
            return -5;
        memcpy(m_buffer + DATA_AREA, data + 7, m_bytes);
        m_cursor = DATA_AREA + m_bytes;
    }
    // The request's CRC is copied but not checked.
    memcpy(m_buffer, data, total);
    m_length = total;
    return 0;
}

float ModbusFrame::getInfoData(int offset, int type, int bit)
{
    int size = typeSize(type);
    // Against the room left, not offset + size: a table's offset may be as large as INT_MAX.
    if (size == 0 || bit >= 8 || offset < 2 || offset > m_length - 2 - size)
        return 0.0f;
    const unsigned char* p = m_buffer + offset;
    switch (type) {
    case 0: case 5:
        return (float)(int16_t)get16(p);
    case 1:
        // bit counts from the least significant bit, 0 to 7; type 7 reads two bits from there.
        return bit < 0 ? 0.0f : (float)((p[0] >> bit) & 1);
    case 2:
        return (float)(int32_t)get32(p);
    case 3: {
        uint32_t u = get32(p);
        float f;
        memcpy(&f, &u, 4);
        return f;
    }
    case 4:
        return (float)p[0];
    case 6: {
        unsigned w = get16(p);
        // The all-ones word reads as -10000 instead of 65535.
        return w == 0xFFFF ? -10000.0f : (float)w;
    }
    case 7:
        return bit < 0 ? 0.0f : (float)((p[0] >> bit) & 3);
    case 8:
        return (float)get16(p);
    case 9:
        // Types 9 and 10 take the low word first, unlike types 2 and 3.
        return (float)(int32_t)((uint32_t)get16(p + 2) << 16 | get16(p));
    case 10: {
        uint32_t u = (uint32_t)get16(p + 2) << 16 | get16(p);
        float f;
        memcpy(&f, &u, 4);
        return f;
    }
    case 11: {
        // A top nibble of all ones means a negative with a 12-bit magnitude, so 0xF00A reads -10;
        // any other word reads unsigned.
        int var = (p[0] & 0xF0) == 0xF0 ? -(int)(get16(p) & 0x0FFF) : (int)get16(p);
        if (m_trace)
            printf("var=%d \n", var);
        return (float)var;
    }
    }
    return 0.0f;
}

int ModbusFrame::getInfoData(int offset, char* out, int n)
{
    if (!out || n < 1)
        return 0;
    // out is zeroed before the range check, so a refused read leaves n zero bytes.
    memset(out, 0, n);
    if (offset < 2 || n > m_length - 2 - offset)
        return 0;
    memcpy(out, m_buffer + offset, n);
    return 1;
}

int ModbusFrame::addInfoData(float value, int type)
{
    // Type 1 gets size 0, so bits cannot be appended; only types 0, 2, 3, 4 and 11 are accepted,
    // and the others return 0 with nothing changed.
    int size = type == 1 ? 0 : typeSize(type);
    if (type < 0 || (type > 4 && type != 11) || size == 0)
        return 0;
    // Room is checked against the whole buffer, not the data area; a body run past the data area
    // makes getBuffer return null.
    if (!std::isfinite(value) || m_cursor + size > kBufferSize)
        return -1;
    unsigned char* p = m_buffer + m_cursor;
    double v = value;
    switch (type) {
    case 0:
        // Both the signed and the unsigned 16-bit ranges are taken, with fractions cut: 40000 is
        // stored as 0x9C40 and -1 as 0xFFFF.
        if (v <= -32769.0 || v >= 65536.0)
            return -1;
        put16(p, (int)v);
        break;
    case 2: {
        if (v <= -2147483649.0 || v >= 2147483648.0)
            return -1;
        uint32_t u = (uint32_t)(int32_t)v;
        put16(p, (int)(u >> 16));
        put16(p + 2, (int)(u & 0xFFFF));
        break;
    }
    case 3: {
        uint32_t u;
        // The float's bits go high word first, the order type 3 is decoded in.
        memcpy(&u, &value, 4);
        put16(p, (int)(u >> 16));
        put16(p + 2, (int)(u & 0xFFFF));
        break;
    }
    case 4:
        if (v <= -1.0 || v >= 256.0)
            return -1;
        p[0] = (unsigned char)(unsigned)v;
        break;
    case 11: {
        // Sign and magnitude: 12 bits of magnitude below zero; a positive word must keep its
        // top nibble clear or it would read back as negative.
        if (v >= 0) {
            // A positive value is clamped at 0xEFFF (61439) and its fraction is cut.
            int x = v >= 61439.0 ? 0xEFFF : (int)v;
            put16(p, x);
        } else {
            // A negative value is clamped at magnitude 4095, so -5000 gives 0xFFFF and -10.5 gives
            // 0xF00A.
            int m = v <= -4095.0 ? 0xFFF : (int)-v;
            p[0] = (unsigned char)(0xF0 | (m >> 8));
            p[1] = (unsigned char)(m & 0xFF);
        }
        break;
    }
    }
    // The cursor moves only on success, so a refused value leaves the body as it was.
    m_cursor += size;
    return 0;
}

int ModbusFrame::addInfoData(unsigned char* data, int n)
{
    if (!data || n < 1)
        return 0;
    // Raw bytes follow the same room rule as values.
    if (m_cursor + n > kBufferSize)
        return -1;
    memcpy(m_buffer + m_cursor, data, n);
    m_cursor += n;
    return 0;
}

}
