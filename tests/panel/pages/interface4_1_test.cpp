/*
 * Tests INTERFACE4_1, the alarm record page. It reads a norvale::AlarmRecordFile and lists either
 * the open alarms (freshme, list mode 1) or the ended ones (freshhistory, mode 0), 13 rows per
 * page, newest first. Rows are numbered on from the previous page, and names come from showname,
 * which uses a source code and a name-table index. The AlarmPage fixture builds the runtime tree,
 * loads device names, reads the history file and attaches it. OwnAlarmNames gives the page the
 * cabinet's name tables.
 */
#include "interface4_1.h"

#include "nametables.h"
#include "recordtestdata.h"
#include "runtimetree.h"
#include "widgettest.h"

#include <gtest/gtest.h>

using namespace recordtest;

namespace {

// The alarm history as the data thread keeps it, with names from the cabinet's own map files.
struct AlarmPage {
    // Members are built in declaration order, so the tree exists before the file opens its
    // relative path, and the page exists before OwnAlarmNames gets its address.
    RuntimeTree tree { true };
    norvale::AlarmRecordFile file { "../log/history.log", false };
    INTERFACE4_1 page;
    OwnAlarmNames names { &page, text_dcac_alarm, text_dcdc_alarm, text_sts_alarm };

    AlarmPage()
    {
        // The name tables are cleared first so that names loaded by an earlier test do not carry
        // over.
        clearNameTables();
        loadDeviceNames(false);
        file.read();
        page.setChargerFaultFile(&file);
        page.resize(796, 480);
    }
};

} // namespace

TEST(INTERFACE4_1, TwentyOpenAlarmsOverTwoPagesNewestFirst)
{
    AlarmPage p;
    // Twenty open alarms of module 1 at points 0..19, and ended ones that the open list leaves out.
    for (int i = 0; i < 20; ++i) {
        ChargerFault f = openAlarm(101, i % 10, i);
        ASSERT_TRUE(p.file.set(&f));
    }
    ChargerFault ended = openAlarm(305, 2, 30);
    p.file.set(&ended);
    ended = closeAlarm(305, 2, 31);
    p.file.set(&ended);

    p.page.freshme();
    EXPECT_EQ(p.page.listMode(), 1);
    EXPECT_EQ(text(cell(&p.page, 0, 1)), "告警名称");
    // Row 0 is the header. Entries start at row 1 numbered 0, so row 13 holds entry 12, which is
    // second 7 counting down from 19.
    EXPECT_EQ(text(cell(&p.page, 1, 0)), "0");
    EXPECT_EQ(text(cell(&p.page, 1, 1)), " AC #1 环境过温"); // the newest: point 9
    EXPECT_EQ(text(cell(&p.page, 1, 2)), " 2024-05-01 10:00:19");
    EXPECT_EQ(text(cell(&p.page, 1, 3)).find_first_not_of(' '), std::string::npos) << "open: no end time";
    EXPECT_EQ(text(cell(&p.page, 13, 0)), "12");
    EXPECT_EQ(text(cell(&p.page, 13, 2)), " 2024-05-01 10:00:07");

    // The alarm list turns its page at once.
    p.page.btnnext();
    EXPECT_EQ(p.page.currentPage(), 2);
    EXPECT_EQ(text(cell(&p.page, 1, 0)), "13");
    EXPECT_EQ(text(cell(&p.page, 7, 0)), "19");
    EXPECT_EQ(text(cell(&p.page, 7, 2)), " 2024-05-01 10:00:00");
    EXPECT_EQ(text(cell(&p.page, 7, 1)), " AC #1 电网过压");
    for (int row = 8; row <= 13; ++row) {
        // Page 2 holds entries 13 to 19 in rows 1 to 7, and the blank rows 8 to 13 keep counting
        // from 20 to 25.
        EXPECT_EQ(text(cell(&p.page, row, 0)), std::to_string(row + 12));
        EXPECT_EQ(text(cell(&p.page, row, 1)), "  ") << "a blank row has the builder's text for code 0";
        EXPECT_EQ(text(cell(&p.page, row, 2)), " ");
    }
    // btnlast goes back one page, here from page 2 to page 1.
    p.page.btnlast();
    EXPECT_EQ(text(cell(&p.page, 1, 0)), "0");
}

TEST(INTERFACE4_1, ClosedAlarmMovesToTheEndedListKeepingThePage)
{
    AlarmPage p;
    // 111 is opened last, so it comes first in the open list and shows as PCS; 1203 is second and
    // shows as DC Str.3.
    ChargerFault f = openAlarm(1203, 4, 1);
    p.file.set(&f);
    f = openAlarm(111, 0, 2);
    p.file.set(&f);

    p.page.freshme();
    EXPECT_EQ(text(cell(&p.page, 1, 1)), " PCS 电网过压");
    EXPECT_EQ(text(cell(&p.page, 2, 1)), " DC Str.3 输出过流");
    p.page.freshhistory();
    EXPECT_EQ(p.page.listMode(), 0);
    EXPECT_EQ(text(cell(&p.page, 1, 1)), "  ");

    // Closing 1203 at second 9 moves it to the ended list with that end time and leaves only 111
    // open.
    f = closeAlarm(1203, 4, 9);
    p.file.set(&f);
    p.page.freshhistory();
    EXPECT_EQ(text(cell(&p.page, 1, 1)), " DC Str.3 输出过流");
    EXPECT_EQ(text(cell(&p.page, 1, 3)), " 2024-05-01 10:00:09");
    p.page.freshme();
    EXPECT_EQ(text(cell(&p.page, 1, 1)), " PCS 电网过压");
    EXPECT_EQ(text(cell(&p.page, 2, 1)), "  ");

    // The page number stays when the list changes.
    p.page.btnnext();
    p.page.freshhistory();
    EXPECT_EQ(p.page.currentPage(), 2);
    p.page.freshToPage1();
    EXPECT_EQ(p.page.currentPage(), 1);

    p.page.freshme();
    ASSERT_FALSE(saveArtifact(&p.page, "records_alarms.png").isEmpty());
}

TEST(INTERFACE4_1, NamesBySourceCode)
{
    // Static storage starts zeroed, so every row that is not set is an empty name.
    static char ac[150][32], dc[150][32], sts[150][32];
    std::strcpy(ac[3], "AC3");
    std::strcpy(dc[3], "DC3");
    std::strcpy(sts[3], "STS3");
    std::memset(ac[149], 'x', 32); // a full row has no terminating zero
    INTERFACE4_1 page;
    OwnAlarmNames names(&page, ac, dc, sts);
    // In the cases below, 1100 to 1199 give "AC Str." plus code − 1100, with nothing after "Str."
    // for 1100, which gives "AC  "; 1200 to 1299 give the same with DC. 111 gives PCS; otherwise
    // 100 to 150 give "AC #" plus code − 100, and 2xx gives "DC #" plus code − 200. 399 gives STS,
    // and 0, 400 and 1300 give a bare space. An index outside 0 to 149 gives an empty name, and
    // the full row 149 yields all 32 characters.
    struct Case { int code; int index; const char* text; } cases[] = {
        { 1100, 3, "AC  AC3" },
        { 1200, 3, "DC  DC3" },
        { 1107, 3, "AC Str.7 AC3" },
        { 1299, 3, "DC Str.99 DC3" },
        { 111, 3, "PCS AC3" },
        { 100, 3, "AC #0 AC3" },
        { 150, 3, "AC #50 AC3" },
        { 210, 3, "DC #10 DC3" },
        { 399, 3, "STS STS3" },
        { 0, 3, " " },
        { 400, 3, " " },
        { 1300, 3, " " },
        { 101, 150, "AC #1 " },
        { 101, -1, "AC #1 " },
        { 101, 149, "AC #1 xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(INTERFACE4_1::showname(c.code, c.index)), c.text) << c.code << "/" << c.index;
}

TEST(INTERFACE4_1, NoFileShowsBlankRows)
{
    INTERFACE4_1 page;
    // With no record file attached, rows are still numbered but left blank.
    page.freshme();
    EXPECT_EQ(text(cell(&page, 1, 0)), "0");
    EXPECT_EQ(text(cell(&page, 1, 2)), " ");
}
