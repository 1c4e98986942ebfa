/*
 * Runs a simulated bus module behind a DcHandler and feeds it upgrade files of unusual shapes
 * through setting 129. The fixture starts the simulator with module 1 before the handler is
 * opened. Each case writes the file, notes the module's request counts for codes 0x01 and 0x03,
 * issues settings 129/0, 129/1 and 129/2 in that order, then waits for the worker to stop. An
 * accepted file must reach the module as exactly the records recordsOf extracts, and a refused one
 * must leave both counts unchanged.
 */
#include "answerinline.h"
#include "dcbussim.h"
#include "dchandler.h"
#include "dcfixture.h"
#include "hexrecord.h"
#include "upgradehexline.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdio.h>
#include <string>
#include <vector>

namespace {

// The bytes of every record line of a file, as written.
std::vector<std::vector<uint8_t>> recordsOf(const std::string& text)
{
    std::vector<std::vector<uint8_t>> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        // Only lines starting with ':' are kept, so zero bytes, comments and the 300-'A' line drop
        // out, as the sound cases expect.
        if (text[at] == ':') {
            std::vector<uint8_t> bytes;
            // Two hex digits make each byte, read until the line end or its first CR; i + 1 < end
            // drops a trailing single digit.
            for (size_t i = at + 1; i + 1 < end && text[i] != '\r'; i += 2)
                bytes.push_back(uint8_t(std::stoi(text.substr(i, 2), nullptr, 16)));
            out.push_back(bytes);
        }
        // A last line without '\n' ends at the text's end, so at passes size and the loop stops.
        at = end + 1;
    }
    return out;
}

// An Intel HEX end-of-file record: zero data bytes, type 01, checksum FF.
const char kEnd[] = ":00000001FF";

} // namespace

// Whatever file the check lets through reaches the module whole; whatever it refuses, no module
// is told to erase for.
class DcUpgradeFile : public ::testing::Test {
protected:
    RuntimeTree tree{ true };
    DcBusSim sim;
    // Declared after sim, so sim is built first and destroyed after inline_, which refers to it.
    AnswerInline inline_{ sim };
    std::unique_ptr<DcHandler> h;

    void SetUp() override
    {
        ASSERT_TRUE(sim.open(tree.root(), "can0", 1));
        sim.setPeriod(100);
        sim.module(1)->requestInit(false);
        sim.start();
        h.reset(new DcHandler("can0", 1000000, 100000000, false));
        ASSERT_EQ(h->open(), 0);
    }
};

TEST_F(DcUpgradeFile, EveryFileTheCheckPassesIsSentWholeAndNoOtherIsErasedFor)
{
    // A record carries count + 5 bytes, so this line has 1 + 2 * MAX_BYTES characters, pinned by
    // the assertion to LINE_CHARS.
    const std::string longest = hexRecord(UpgradeHexLine::MAX_BYTES - 5, 0x0100);
    ASSERT_EQ(longest.size(), size_t(UpgradeHexLine::LINE_CHARS));
    const std::string first = hexRecord(4, 0) + "\n";
    const std::string last = std::string(kEnd) + "\n";
    struct Case {
        const char* name;
        std::string text;
        bool sound;
        std::string mark = "";   // written before the text
    };
    // Explicit lengths keep embedded zero bytes. The cut record is 20 chars, and its literal is
    // split after \0 so the following zeros are not absorbed into the octal escape.
    const Case cases[] = {
        { "two zero bytes between records", first + std::string("\0\0\n", 3) + hexRecord(16, 4) + "\n" + last, true },
        { "a 300-character line that is no record", first + std::string(300, 'A') + "\n" + last, true },
        { "the longest record ended by CR CR LF", longest + "\r\r\n" + kEnd + "\r\r\n", true },
        { "a 203-character last line without a line feed", first + last + "; " + std::string(199, '-') + "\r\r",
            true },
        { "a 300-character comment line", "; " + std::string(298, '=') + "\n" + first + last, true },
        { "a record line of 300 characters", first + ":" + std::string(299, '0') + "\n" + last, false },
        { "a record cut by a zero byte", first + std::string(":0400\0" "0001122334452\n", 20) + last, false },
        // Saved as UTF-8 with its byte-order mark: the same records as without it.
        { "a byte-order mark before the first record", first + hexRecord(16, 4) + "\n" + last, true, "\xEF\xBB\xBF" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tree.writeFile("tmp/dc.hex", c.mark + c.text);
        DcModuleSim* m = sim.module(1);
        // Taken per case because earlier cases in the loop already caused requests.
        const int boots = m->upgradeRequests(0x01);
        const int erases = m->upgradeRequests(0x03);
        // Setting 129/0 judges the file: 0 when sound, BAD_UPGRADE_FILE otherwise.
        EXPECT_EQ(h->setting(129, 0, 1.0f, 0), c.sound ? 0 : int(DcHandler::BAD_UPGRADE_FILE));
        // A refused file stays refused when the worker starts anyway.
        ASSERT_EQ(h->setting(129, 1, 0.0f, 0), 0);
        ASSERT_EQ(h->setting(129, 2, 0.0f, 0), 0);
        // ASSERT stops the test if the worker never stops, so the next case cannot rewrite the
        // file mid-upgrade.
        ASSERT_TRUE(waitFor([&] { return !h->upgradeRunning(); }, 60000));
        if (c.sound) {
            EXPECT_EQ(h->getStatus(129, 2), 1);
            EXPECT_EQ(h->getStatus(129, 5), 1);
            EXPECT_EQ(h->getStatus(129, 3), 1);
            EXPECT_TRUE(m->upgraded());
            // The mark is written to the file but is not part of text, so the BOM case must
            // deliver the same records as without it.
            EXPECT_EQ(m->upgradeRecords(), recordsOf(c.text));
        } else {
            EXPECT_EQ(h->getStatus(129, 5), -1);
            EXPECT_EQ(m->upgradeRequests(0x01), boots);
            EXPECT_EQ(m->upgradeRequests(0x03), erases);
        }
    }
}
