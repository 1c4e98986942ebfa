#include "upgradehexline.h"

#include <stdio.h>
#include <string.h>
#include <utility>

namespace {
int nibble(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
}

int UpgradeHexLine::convert(const char* digits, size_t len, uint8_t (&out)[FRAME_BYTES])
{
    memset(out, 0, sizeof out);
    // A damaged record must not reach a boot loader half-read.
    if (!digits || len == 0 || len % 2 != 0 || len / 2 > MAX_BYTES)
        return -1;
    const int n = int(len / 2);
    for (int i = 0; i < n; ++i) {
        const int hi = nibble(digits[2 * i]);
        const int lo = nibble(digits[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            memset(out, 0, sizeof out);
            return -1;
        }
        out[i] = uint8_t(hi << 4 | lo);
    }
    for (int i = 0; i < n; i += 2) {
        const uint8_t b = out[i];
        out[i] = out[i + 1];
        out[i + 1] = b;
    }
    return n;
}

int UpgradeHexLine::check(const char* digits, size_t len)
{
    uint8_t raw[FRAME_BYTES];
    const int n = convert(digits, len, raw);
    // Byte count, two address bytes, type, data, checksum.
    if (n < 5)
        return -1;
    // convert() swapped the bytes of each word; the sums and fields are of the record as written.
    uint8_t b[FRAME_BYTES];
    for (int i = 0; i < n; ++i)
        b[i] = raw[i ^ 1];
    if (b[0] + 5 != n)
        return -1;
    unsigned sum = 0;
    for (int i = 0; i < n; ++i)
        sum += b[i];
    if ((sum & 0xFF) != 0)
        return -1;
    return b[3];
}

int UpgradeHexLine::checkFile(const char* path, Image* image)
{
    if (image)
        *image = Image();
    FILE* fp = path ? fopen(path, "r") : nullptr;
    if (!fp)
        return -1;
    const int r = checkStream(fp, image);
    fclose(fp);
    return r;
}

int UpgradeHexLine::readLine(FILE* fp, Line* line)
{
    line->len = 0;
    line->chars = 0;
    // A file saved as UTF-8 "with signature" begins with a byte-order mark: text, not a
    // character of its first line. Bytes that only begin like one stay in the line.
    const bool atStart = ftell(fp) == 0;
    int ch = getc(fp);
    size_t count = 0;      // characters before the line feed
    if (atStart && ch == 0xEF) {
        const int b2 = getc(fp);
        if (b2 != 0xBB) {
            ungetc(b2, fp);
        } else {
            const int b3 = getc(fp);
            if (b3 == 0xBF) {
                ch = getc(fp);
            } else {
                // Only the start of a mark: a line that is no record, 0xBB counted with it.
                ungetc(b3, fp);
                count = 1;
            }
        }
    }
    if (ch == EOF)
        return ferror(fp) ? LINE_READ_ERROR : LINE_END;
    const bool record = ch == ':';
    size_t returns = 0;    // of them, the carriage returns at the end so far
    for (; ch != EOF && ch != '\n'; ch = getc(fp)) {
        ++count;
        returns = ch == '\r' ? returns + 1 : 0;
        if (!record || count == 1)
            continue;
        // A record is held; anything else is only counted, so a line of any length costs
        // nothing but the reading.
        if (line->len == sizeof line->digits) {
            line->chars = count;
            return LINE_TOO_LONG;
        }
        line->digits[line->len++] = char(ch);
    }
    if (ch == EOF && ferror(fp))
        return LINE_READ_ERROR;
    line->chars = count - returns;
    if (!record)
        return LINE_OTHER;
    line->len -= returns;
    return line->chars > LINE_CHARS ? LINE_TOO_LONG : LINE_RECORD;
}

int UpgradeHexLine::checkStream(FILE* fp, Image* image)
{
    Image held;
    if (image)
        *image = Image();
    if (!fp)
        return -1;
    Line line;
    int lineNo = 0;
    bool ended = false;
    size_t progress = 0;   // of the lines since the last record
    for (;;) {
        const int kind = readLine(fp, &line);
        if (kind == LINE_READ_ERROR)
            return -1;
        if (kind == LINE_END)
            break;
        ++lineNo;
        if (kind == LINE_TOO_LONG)
            return lineNo;
        progress += line.chars + 2;
        if (kind != LINE_RECORD)
            continue;
        const int type = check(line.digits, line.len);
        // Nothing may follow the end record: a second file run on, or a cut-and-pasted one.
        if (type < 0 || ended || (type == 1 && line.len != 10))
            return lineNo;
        if (type == 1)
            ended = true;
        if (image) {
            uint8_t bytes[FRAME_BYTES];
            const int n = convert(line.digits, line.len, bytes);
            const size_t frames = (size_t(n) + 7) / 8;
            held.records.push_back({ held.bytes.size(), n, progress });
            held.bytes.insert(held.bytes.end(), bytes, bytes + 8 * frames);
            progress = 0;
        }
    }
    if (!ended)
        return lineNo + 1;
    if (image) {
        held.tailProgress = progress;
        *image = std::move(held);
    }
    return 0;
}
