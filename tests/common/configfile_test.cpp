/*
 * Exercises ConfigFile's section-and-row reader against files that RuntimeTree lays out under
 * bin/. A file is opened by bare name, find moves forward to a header line, and each read parses
 * the next data row into the given pointers by a printf-like format. Table-driven cases pin down
 * how words split on TABs and how comments, CR and leading tabs are dropped. They also cover how
 * slash-separated pieces fill several targets, how numbers past the int range end a read, and how
 * lines over 511 characters are cut. Further tests cover open and find failures, padded in-place
 * line replacement and the static split helpers.
 */
#include "configfile.h"
#include "runtimetree.h"

#include <gtest/gtest.h>
#include <functional>
#include <limits.h>
#include <string>
#include <string.h>

using esf::ConfigFile;

namespace {

// Opens a file holding "[T]" and one row, positioned at the row.
struct OneRow {
    // Declared before cf, so cf is destroyed first, while the tree's folder still exists.
    RuntimeTree tree;
    ConfigFile cf;
    explicit OneRow(const std::string& row)
    {
        // Written under bin/ yet opened as "t.pdu": every test here relies on open finding files
        // in the tree's bin folder.
        tree.writeFile("bin/t.pdu", "[T]\n" + row + "\n");
        EXPECT_EQ(cf.open("t.pdu"), 1);
        // Leaves the file positioned after the header, so the caller's next read takes the row.
        EXPECT_EQ(cf.find("[T]"), 1);
    }
};

// Appends each value with a trailing semicolon, so {12, -3, 7} gives "12;-3;7;", and a target the
// read left alone shows as its sentinel.
std::string fmtInts(std::initializer_list<int> v)
{
    std::string s;
    for (int i : v)
        s += std::to_string(i) + ";";
    return s;
}

} // namespace

TEST(ConfigFile, ReadsRowsByFormat)
{
    // Each case reads through its own lambda and renders its targets as text, so int, float and
    // char targets share one table.
    struct Case {
        const char* name;
        const char* row;
        std::function<std::string(ConfigFile&)> read;
        const char* expected;
    };
    // Targets start at sentinels such as 9 to show what a read overwrites. A word lost to a
    // comment or past the row's end reads as 0 for %d and as an empty string for %s. A hex word
    // under %d reads as 0. The comma in "%d,%d" is passed over. With width 4, %4s stores three
    // characters and a terminator and leaves s[7] as 'Z'.
    const Case cases[] = {
        { "ints", "12\t-3\t7", [](ConfigFile& c) { int a = 9, b = 9, d = 9; c.read("%d%d%d", &a, &b, &d); return fmtInts({ a, b, d }); }, "12;-3;7;" },
        { "comment after a word", "12\t// note", [](ConfigFile& c) { int a = 9, b = 9; c.read("%d%d", &a, &b); return fmtInts({ a, b }); }, "12;0;" },
        { "hex", "ff\t1A", [](ConfigFile& c) { int a = 0, b = 0; c.read("%x%x", &a, &b); return fmtInts({ a, b }); }, "255;26;" },
        { "hex word as decimal", "ff", [](ConfigFile& c) { int a = 9; c.read("%d", &a); return fmtInts({ a }); }, "0;" },
        { "float", "2.5\t-0.125", [](ConfigFile& c) { float a = 0, b = 0; c.read("%f%f", &a, &b); return std::to_string(a) + ";" + std::to_string(b); }, "2.500000;-0.125000" },
        { "text keeps spaces", "a b\tc", [](ConfigFile& c) { char a[32], b[32]; c.read("%s%s", a, b); return std::string(a) + "|" + b; }, "a b|c" },
        { "slash pieces", "1/2/3", [](ConfigFile& c) { int a = 0, b = 0, d = 0; c.read("%/d/d/d", &a, &b, &d); return fmtInts({ a, b, d }); }, "1;2;3;" },
        { "slash word whole", "1/2/3", [](ConfigFile& c) { int a = 0; c.read("%d", &a); return fmtInts({ a }); }, "1;" },
        { "mixed pieces", "4\t5\tname\t1/2/3/4\ttail", [](ConfigFile& c) {
              // Left uninitialised: the expected text shows the read fills every target, in format
              // order.
              int a, b, p[4]; char n[32], t[32];
              // %/d/d/d/d takes the single word "1/2/3/4" and stores its four slash pieces into
              // four pointers; the %s after it takes the next word.
              c.read("%d%d%s%/d/d/d/d%s", &a, &b, n, &p[0], &p[1], &p[2], &p[3], t);
              return fmtInts({ a, b, p[0], p[1], p[2], p[3] }) + n + "|" + t; }, "4;5;1;2;3;4;name|tail" },
        { "piece types", "10/ff/1.5/ab", [](ConfigFile& c) {
              int d = 0, x = 0; float f = 0; char s[8];
              // Within one %/ word the pieces may mix conversions, each applying to its own piece:
              // 10 as d, ff as x giving 255, 1.5 as f, ab as s.
              c.read("%/d/x/f/s", &d, &x, &f, s);
              return fmtInts({ d, x }) + std::to_string(f) + s; }, "10;255;1.500000ab" },
        { "missing pieces give zero", "7", [](ConfigFile& c) { int a = 9, b = 9; c.read("%/d/d", &a, &b); return fmtInts({ a, b }); }, "7;0;" },
        { "exhausted line gives empty words", "1", [](ConfigFile& c) { int a, b = 9; char s[8] = "x"; c.read("%d%d%s", &a, &b, s); return fmtInts({ a, b }) + "[" + s + "]"; }, "1;0;[]" },
        { "crlf", "3\t4\r", [](ConfigFile& c) { int a = 0, b = 0; c.read("%d%d", &a, &b); return fmtInts({ a, b }); }, "3;4;" },
        { "leading tabs", "\t\t5\t6", [](ConfigFile& c) { int a = 0, b = 0; c.read("%d%d", &a, &b); return fmtInts({ a, b }); }, "5;6;" },
        { "width cuts text", "abcdefghij", [](ConfigFile& c) { char s[8]; memset(s, 'Z', sizeof s); c.read("%4s", s); return std::string(s) + "|" + s[7]; }, "abc|Z" },
        { "other characters ignored", "1\t2", [](ConfigFile& c) { int a = 0, b = 0; c.read("%d,%d", &a, &b); return fmtInts({ a, b }); }, "1;2;" },
    };
    for (const Case& c : cases) {
        // A fresh file per case, so every read starts at the row.
        OneRow r(c.row);
        EXPECT_EQ(c.read(r.cf), c.expected) << c.name;
    }
}

// "%d" and "%x" give the number a word holds when it fits an int, leading zeros and signs as
// written; one past the int range fails the read and stores nothing, where a cast of strtol's
// long would wrap it round to another number (4294967297 to 1, ffffffff to -1).
TEST(ConfigFile, NumbersPastTheIntRangeFailTheRead)
{
    struct Case {
        const char* format;
        const char* row;
        int ok;
        int value;   // the last number read; 77 when nothing was stored
    };
    // Both ends hold exactly: INT_MAX and INT_MIN read, and one beyond either fails. For %x a
    // leading minus and a 0x prefix are accepted, so -80000000 reads as INT_MIN, but 80000000 is
    // refused rather than taken as a negative bit pattern. The same limits apply to each slash
    // piece.
    const Case cases[] = {
        { "%d", "2147483647", 1, INT_MAX },
        { "%d", "-2147483648", 1, INT_MIN },
        { "%d", "0000000000000000000002147483647", 1, INT_MAX },
        { "%d", "2147483648", 0, 77 },
        { "%d", "-2147483649", 0, 77 },
        { "%d", "4294967297", 0, 77 },
        { "%d", "99999999999999999999999", 0, 77 },
        { "%d", "-99999999999999999999999", 0, 77 },
        { "%x", "7fffffff", 1, INT_MAX },
        { "%x", "-80000000", 1, INT_MIN },
        { "%x", "0x7FFFFFFF", 1, INT_MAX },
        { "%x", "80000000", 0, 77 },
        { "%x", "ffffffff", 0, 77 },
        { "%x", "100000001", 0, 77 },
        { "%/d", "2147483647/1", 1, INT_MAX },
        { "%/d", "4294967297/1", 0, 77 },
        { "%/x", "7fffffff/1", 1, INT_MAX },
        { "%/x", "ffffffff/1", 0, 77 },
    };
    for (const Case& c : cases) {
        OneRow r(c.row);
        // 77 marks "not stored", so a failed read is seen to leave the target untouched.
        int v = 77;
        EXPECT_EQ(r.cf.read(c.format, &v), c.ok) << c.format << " " << c.row;
        EXPECT_EQ(v, c.value) << c.format << " " << c.row;
    }
    // The read ends at the word that does not fit: the row's later words are not stored either.
    OneRow r("4\t4294967296\t6");
    int a = 77, b = 77, d = 77;
    // a is stored as 4 before the failing word is met, so storing happens word by word until the
    // failure.
    EXPECT_EQ(r.cf.read("%d%d%d", &a, &b, &d), 0);
    EXPECT_EQ(fmtInts({ a, b, d }), "4;77;77;");
}

TEST(ConfigFile, FindSkipsCommentsBlankLinesAndIndentedHeaders)
{
    RuntimeTree tree;
    // The file mixes CRLF and LF, blank lines, a header followed by a TAB and a comment, a
    // tab-indented header and a line of blanks with only a comment; find and read must pass over
    // all of these.
    tree.writeFile("bin/a.pdu",
        "// file comment\r\n"
        "\r\n"
        "[FIRST]\t// with a comment\r\n"
        "1\t2\r\n"
        "\n\n"
        "\t\t[SECOND]\r\n"
        "   \t // only a comment\n"
        "3\t4\n");
    ConfigFile cf;
    ASSERT_EQ(cf.open("a.pdu"), 1);
    int a = 0, b = 0;
    EXPECT_EQ(cf.find("[FIRST]"), 1);
    // The row after [FIRST]'s commented header line reads as 1 and 2.
    EXPECT_EQ(cf.read("%d%d", &a, &b), 1);
    EXPECT_EQ(a + b, 3);
    EXPECT_EQ(cf.find("[SECOND]"), 1);
    EXPECT_EQ(cf.read("%d%d", &a, &b), 1);
    // a*10+b of 34 checks the order, 3 then 4, and shows that the comment-only line in between is
    // not taken as a row.
    EXPECT_EQ(a * 10 + b, 34);
    EXPECT_EQ(cf.read("%d", &a), 0);   // end of file
    // find never rewinds: an earlier section is found only after reopening.
    EXPECT_EQ(cf.find("[FIRST]"), 0);
    // close returns 0 here after a successful open; the same value comes back from close with
    // nothing open.
    EXPECT_EQ(cf.close(), 0);
    ASSERT_EQ(cf.open("a.pdu"), 1);
    EXPECT_EQ(cf.find("[second]"), 0);   // case-sensitive
    ASSERT_EQ(cf.close(), 0);
    ASSERT_EQ(cf.open("a.pdu"), 1);
    // Finding the later section first passes over the earlier one, so [FIRST] is then unreachable.
    EXPECT_EQ(cf.find("[SECOND]"), 1);
    EXPECT_EQ(cf.find("[FIRST]"), 0);
}

TEST(ConfigFile, OpenFailures)
{
    RuntimeTree tree;
    tree.writeFile("bin/a.pdu", "[A]\n");
    ConfigFile cf;
    // Null, empty and missing names each fail with 0 and leave nothing open, so the later open of
    // a.pdu succeeds.
    EXPECT_EQ(cf.open(nullptr), 0);
    EXPECT_EQ(cf.open(""), 0);
    EXPECT_EQ(cf.open("missing.pdu"), 0);
    EXPECT_EQ(cf.close(), 0);
    EXPECT_EQ(cf.open("a.pdu"), 1);
    // The second open fails while the first stays usable: the find below still succeeds on it.
    EXPECT_EQ(cf.open("a.pdu"), 0);   // already open
    EXPECT_EQ(cf.find(""), 0);
    EXPECT_EQ(cf.read(""), 0);
    int* none = nullptr;
    EXPECT_EQ(cf.find("[A]"), 1);
    // A null target makes the read fail even though the row holds a number.
    EXPECT_EQ(cf.read("%d", none), 0);
}

TEST(ConfigFile, LongLineIsCutAndItsRestNeverBecomesARow)
{
    RuntimeTree tree;
    // 700 characters: a 600-character word, then a TAB and what would look like a row.
    std::string word(600, 'w');
    tree.writeFile("bin/a.pdu", "[A]\n" + word + "\t99\n7\n");
    ConfigFile cf;
    ASSERT_EQ(cf.open("a.pdu"), 1);
    ASSERT_EQ(cf.find("[A]"), 1);
    char name[32];
    memset(name, 'Z', sizeof name);
    char guard[16];
    memset(guard, 'G', sizeof guard);
    int n = 0;
    // Width 32 matches name's size: 31 characters and a terminator are stored, and guard is
    // checked afterwards as a marker that nothing past name changed.
    EXPECT_EQ(cf.read("%32s%d", name, &n), 1);
    EXPECT_EQ(std::string(name), std::string(31, 'w'));
    EXPECT_EQ(n, 0);                          // the TAB and 99 were beyond the 511 kept characters
    EXPECT_EQ(guard[0], 'G');
    EXPECT_EQ(cf.read("%d", &n), 1);
    EXPECT_EQ(n, 7);                          // the next row is the real next line
}

// A line holds 511 characters: the 511th is the last one kept, the 512th the first one cut.
TEST(ConfigFile, LineOfTheLongestLengthKeepsItsLastCharacter)
{
    struct Case {
        const char* name;
        std::string row;
        int number;
    };
    // 509 'w', a TAB and one digit make 511 characters, all kept, so n is 7. With a second digit
    // the line is 512 characters, its 8 is cut, and n is still 7.
    const Case cases[] = {
        { "511 characters", std::string(509, 'w') + "\t7", 7 },
        { "512 characters", std::string(509, 'w') + "\t78", 7 },
    };
    for (const Case& c : cases) {
        OneRow r(c.row);
        // 600 bytes take the whole 509-character word, so the strlen check sees any cut.
        char word[600];
        int n = -1;
        EXPECT_EQ(r.cf.read("%s%d", word, &n), 1) << c.name;
        EXPECT_EQ(strlen(word), 509u) << c.name;
        EXPECT_EQ(n, c.number) << c.name;
    }
}

TEST(ConfigFile, ReplaceLinePadsInPlace)
{
    RuntimeTree tree;
    // Two lines of 15 characters plus a newline, 16 bytes each.
    tree.writeFile("bin/a.ini", "0001/0000001000\n0002/0000002000\n");
    ConfigFile cf;
    ASSERT_EQ(cf.open("a.ini"), 1);
    // With no find or read first, replaceLine targets the first line, padding the shorter text
    // with spaces to the line's 15 characters and keeping its newline.
    EXPECT_EQ(cf.replaceLine("0001/9"), 1);
    // A 16-character text does not fit a 15-character line: it is refused and the second line
    // stays as it was.
    EXPECT_EQ(cf.replaceLine("0002/00000020000"), 0);   // longer than the line
    cf.close();
    EXPECT_EQ(tree.readFile("bin/a.ini"), "0001/9         \n0002/0000002000\n");
}

TEST(ConfigFile, SplitIntoPiecesAndValues)
{
    char t1[] = "0001/2026-01-02 03:04:05/0100/0002";
    char* parts[5];
    char slash[] = "/";
    // split cuts the text in place at each slash, stores a pointer per piece and returns the
    // count, 4 here, setting the slot after the last piece to null.
    ASSERT_EQ(ConfigFile::split(t1, slash, parts, 5), 4);
    EXPECT_STREQ(parts[1], "2026-01-02 03:04:05");
    EXPECT_STREQ(parts[3], "0002");
    EXPECT_EQ(parts[4], nullptr);

    char t2[] = "a/b/c";
    // With room for 2 the count stops at 2 and the third piece is not stored.
    EXPECT_EQ(ConfigFile::split(t2, slash, parts, 2), 2);
    EXPECT_STREQ(parts[0], "a");
    EXPECT_STREQ(parts[1], "b");

    char t3[] = "00001,00002,00300,";
    char comma[] = ",";
    int v[2] = { 5, 5 };
    // The value form takes the room in bytes, sizeof v for two ints. Only the first two pieces are
    // stored, with leading zeros read as decimal.
    EXPECT_EQ(ConfigFile::split(t3, comma, v, sizeof v, 10), 2);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 2);

    char empty[] = "";
    // An empty text, zero room and an empty separator each return -1.
    EXPECT_EQ(ConfigFile::split(empty, slash, parts, 5), -1);
    EXPECT_EQ(ConfigFile::split(t2, slash, parts, 0), -1);
    EXPECT_EQ(ConfigFile::split(t2, empty, v, sizeof v, 10), -1);
}
