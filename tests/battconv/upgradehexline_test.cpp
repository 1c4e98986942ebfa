/*
 * Tests UpgradeHexLine at each layer. convert turns digits into a frame with bytes swapped in
 * pairs, and check validates one record and returns its type. readLine splits a stream into lines,
 * dropping a leading byte-order mark. checkFile and checkStream judge a whole file, returning 0 or
 * the number of the line at fault. The last test feeds checkStream a 32 MiB stream to show an
 * overlong record line is refused without reading it through.
 */
#include "hexrecord.h"
#include "runtimetree.h"
#include "upgradehexline.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <string>
#include <vector>

TEST(UpgradeHexLine, RecordsAreConvertedWordSwappedOrRefused)
{
    struct Case {
        const char* name;
        std::string digits;
        int n;
        std::vector<uint8_t> head;   // the first bytes of the output
    };
    // "010203" is padded to 01 02 03 00 and written 02 01 00 03. The five-byte end record becomes
    // 00 00 01 00 00 FF.
    const Case cases[] = {
        { "four bytes", "0011AABB", 4, { 0x11, 0x00, 0xBB, 0xAA, 0 } },
        { "lower case", "0011aabb", 4, { 0x11, 0x00, 0xBB, 0xAA, 0 } },
        { "odd byte count pads", "010203", 3, { 0x02, 0x01, 0x00, 0x03, 0 } },
        { "end record", "00000001FF", 5, { 0x00, 0x00, 0x01, 0x00, 0x00, 0xFF } },
        { "hundred bytes", std::string(200, '7'), 100, { 0x77, 0x77 } },
        { "empty", "", -1, { 0, 0 } },
        { "odd digits", "0011AAB", -1, { 0, 0 } },
        { "not a digit", "0011AG", -1, { 0, 0, 0 } },
        { "space", "00 1", -1, { 0, 0 } },
        { "more than a hundred bytes", std::string(202, '7'), -1, { 0, 0 } },
    };
    for (const Case& c : cases) {
        uint8_t out[UpgradeHexLine::FRAME_BYTES];
        // Filling with 0x5A exposes any byte convert leaves unwritten.
        memset(out, 0x5A, sizeof out);
        EXPECT_EQ(UpgradeHexLine::convert(c.digits.data(), c.digits.size(), out), c.n) << c.name;
        for (size_t i = 0; i < c.head.size(); ++i)
            EXPECT_EQ(out[i], c.head[i]) << c.name << " byte " << i;
        // Bytes past the padded length must be zero: from byte 4 when n = 3, and the whole frame
        // on refusal.
        for (int i = c.n < 0 ? 0 : c.n + c.n % 2; i < UpgradeHexLine::FRAME_BYTES; ++i)
            ASSERT_EQ(out[i], 0) << c.name << " byte " << i;
    }
}

TEST(UpgradeHexLine, RecordChecksAreOfTheRecordAsWritten)
{
    struct Case {
        const char* name;
        const char* digits;
        int type;
    };
    // The checksum makes the byte sum end in 00: 04 + 11 + 22 + 33 + 44 = AE, and AE + 52 = 100.
    // The count cases keep that sum right, so only the count disagrees with the digits.
    const Case cases[] = {
        { "data record", "040000001122334452", 0 },
        { "odd length data record", "03000400aabbccc8", 0 },
        { "end record", "00000001FF", 1 },
        { "wrong checksum", "040000001122334453", -1 },
        { "count says more than there is", "050000001122334451", -1 },
        { "count says less than there is", "030000001122334453", -1 },
        { "too short for a record", "0000FF", -1 },
        { "not hexadecimal", "04000000112233G452", -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(UpgradeHexLine::check(c.digits, strlen(c.digits)), c.type) << c.name;
}

TEST(UpgradeHexLine, AFileIsSoundOnlyWithEveryRecordAndItsEndRecord)
{
    struct Case {
        const char* name;
        std::string text;
        int result;
    };
    // A missing end record is reported one past the last line: 3 after two lines, 1 for an empty
    // file. A leading mark does not shift the numbering. A mark starting a later line makes that
    // line no record.
    const Case cases[] = {
        { "sound", ":040000001122334452\r\n:03000400aabbccc8\n:00000001FF\n", 0 },
        { "other lines are passed over", "; build 7\n\n:040000001122334452\n:00000001FF", 0 },
        { "wrong checksum on line 2", ":040000001122334452\n:03000400aabbccc9\n:00000001FF\n", 2 },
        { "wrong length field", ":050000001122334452\n:00000001FF\n", 1 },
        { "no end record", ":040000001122334452\n:03000400aabbccc8\n", 3 },
        { "cut inside the end record", ":040000001122334452\n:000000\n", 2 },
        { "a record after the end", ":00000001FF\n:040000001122334452\n", 2 },
        { "end record with data", ":0100000111ED\n", 1 },
        { "empty", "", 1 },
        { "a comment longer than any record", "; " + std::string(298, 'x') + "\n:00000001FF\n", 0 },
        { "a record line longer than any record", ":040000001122334452\n:" + std::string(299, '0') + "\n:00000001FF\n", 2 },
        { "a byte-order mark", "\xEF\xBB\xBF:040000001122334452\n:00000001FF\n", 0 },
        { "a byte-order mark before a damaged first record", "\xEF\xBB\xBF:050000001122334452\n:00000001FF\n", 1 },
        { "a byte-order mark at the start of a later line", ":040000001122334452\n\xEF\xBB\xBF:00000001FF\n", 3 },
    };
    RuntimeTree tree;
    const std::string path = tree.path("tmp/fw.hex");
    for (const Case& c : cases) {
        FILE* f = fopen(path.c_str(), "w");
        ASSERT_TRUE(f);
        fputs(c.text.c_str(), f);
        fclose(f);
        EXPECT_EQ(UpgradeHexLine::checkFile(path.c_str()), c.result) << c.name;
    }
    // A missing file gives -1 rather than a line number.
    unlink(path.c_str());
    EXPECT_EQ(UpgradeHexLine::checkFile(path.c_str()), -1);
}

// The reader drops a byte-order mark at the start of a file and nothing else: the lines with
// and without it are the same; what only begins like a mark, or a mark further on, stays.
TEST(UpgradeHexLine, AByteOrderMarkAtTheStartIsDropped)
{
    struct Read {
        int kind;
        std::string digits;
        size_t chars;
        bool operator==(const Read& o) const { return kind == o.kind && digits == o.digits && chars == o.chars; }
    };
    auto lines = [](const std::string& text) {
        std::vector<Read> out;
        FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
        EXPECT_TRUE(f);
        if (!f)
            return out;
        UpgradeHexLine::Line line;
        int kind;
        // out.size() < 10 bounds the loop if LINE_END never comes.
        while ((kind = UpgradeHexLine::readLine(f, &line)) != UpgradeHexLine::LINE_END && out.size() < 10)
            out.push_back({ kind, std::string(line.digits, line.len), line.chars });
        fclose(f);
        return out;
    };
    const std::string file = ":040000001122334452\r\n:00000001FF\n";
    // chars counts the ':' and digits but not the line ending: 1 + 18 = 19.
    const Read first = { UpgradeHexLine::LINE_RECORD, "040000001122334452", 19 };
    const Read end = { UpgradeHexLine::LINE_RECORD, "00000001FF", 11 };
    EXPECT_EQ(lines(file), (std::vector<Read>{ first, end }));
    EXPECT_EQ(lines("\xEF\xBB\xBF" + file), lines(file));
    EXPECT_EQ(lines("\xEF\xBB\xBF"), std::vector<Read>{});
    // A partial mark stays in the line (2 + 11 = 13 characters), which then no longer begins with
    // ':'.
    EXPECT_EQ(lines("\xEF\xBB:00000001FF\n"), (std::vector<Read>{ { UpgradeHexLine::LINE_OTHER, "", 13 } }));
    EXPECT_EQ(lines("\xEF:00000001FF\n"), (std::vector<Read>{ { UpgradeHexLine::LINE_OTHER, "", 12 } }));
    EXPECT_EQ(lines(":040000001122334452\n\xEF\xBB\xBF:00000001FF\n"),
        (std::vector<Read>{ first, { UpgradeHexLine::LINE_OTHER, "", 14 } }));
}

namespace {

// A stream of head, then fill repeated up to size bytes, that counts what it hands out.
struct Endless {
    std::string head;
    char fill;
    size_t size;
    size_t served = 0;
};

// Serves head, then fill, until size bytes have gone out. Returning 0 then ends the stream.
ssize_t readEndless(void* cookie, char* buf, size_t n)
{
    Endless* e = static_cast<Endless*>(cookie);
    size_t i = 0;
    for (; i < n && e->served < e->size; ++i, ++e->served)
        buf[i] = e->served < e->head.size() ? e->head[e->served] : e->fill;
    return ssize_t(i);
}

std::string record(int count)
{
    return hexRecord(count, 0x1234);
}

} // namespace

// A record line is refused as soon as it is too long; any other line is read through and passed
// over, however long.
TEST(UpgradeHexLine, ARecordLineLongerThanAnyRecordIsRefusedWithoutReadingIt)
{
    const std::string longest = record(UpgradeHexLine::MAX_BYTES - 5);
    ASSERT_EQ(longest.size(), size_t(UpgradeHexLine::LINE_CHARS));
    // Reading all 32 MiB is easy to tell apart from stopping early, which must stay under 1 MiB.
    const size_t size = 32u << 20;
    struct Case {
        const char* name;
        std::string head;
        char fill;
        int result;
        bool readThrough;
    };
    const Case cases[] = {
        { "one endless record line", ":", '0', 1, false },
        { "one endless line of text", "", 'x', 2, true },
        { "an endless record line after sound records", longest + "\r\n" + record(4) + "\n:", 'A', 3, false },
        { "one digit past the longest record", longest + "0", '\n', 1, false },
        { "a line of carriage returns", ":00000001FF", '\r', 1, false },
        { "the longest record then the end", longest + "\r\n:00000001FF\r\n", '\n', 0, true },
        { "the end then an endless line of text", ":00000001FF\n;", 'x', 0, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Endless e{ c.head, c.fill, size };
        cookie_io_functions_t io = {};
        io.read = readEndless;
        FILE* fp = fopencookie(&e, "r", io);
        ASSERT_TRUE(fp);
        EXPECT_EQ(UpgradeHexLine::checkStream(fp), c.result);
        fclose(fp);
        if (c.readThrough)
            EXPECT_EQ(e.served, size);
        else
            EXPECT_LT(e.served, size_t(1) << 20) << "read on past the refused line";
    }
}
