/*
 * Tests the AC protection and grid-code parts of the settings tab against fake converters. The
 * cases cover which refresher fills each sub-page for each grid code, which widgets show, hide or
 * move, and what each entry or choice writes. Each case builds an AcPage: it writes a generated
 * interface file into the runtime tree, loads that grid code's rows from it and attaches the
 * fakes, which clears whatever the set-up wrote. Entries go through the keypad slots and choices
 * through the activated slots. Afterwards the test checks the writes, their order across devices
 * and the values kept in setting.dat. The last test instead loads the shipped template files in
 * both languages, to tie each protection field to its configuration name.
 */
#include "tab_set.h"

#include "globalvar.h"
#include "monitorset.h"
#include "nametables.h"
#include "settingspage.h"
#include "settingstest.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Rows 0 to 61 of one standard, named "R<n>" except the rows named "NULL"; row 0 allows 1 to
// 1.3 and has switch index 60, row 19 has none, row 61 is the normal ramp rate at index 88.
std::string interfaceFile(const char* section, std::set<int> nullRows)
{
    // The count line, 62, comes before the rows and matches the 62 rows the loop below writes.
    std::string s = std::string("[UiRzVersionNum_") + section + "]\n62\n[UiRzVersion_" + section + "]\n";
    for (int r = 0; r < 62; ++r) {
        // Row 0 writes AC index 81 and row 61 index 88; every other row writes 200 plus its
        // number, so row 19 writes 219.
        const int ac = r == 0 ? 81 : (r == 61 ? 88 : 200 + r);
        // The switch index follows the same pattern at 10 plus the row, with row 0 at 60 and row
        // 19 at -1, which the tests treat as no switch write.
        const int sts = r == 0 ? 60 : (r == 19 ? -1 : 10 + r);
        const std::string name = nullRows.count(r) ? "NULL" : "R" + std::to_string(r);
        const char* range = r == 0 ? "1\t1.3" : "-10\t1000";
        // Fields are tab-separated: row, AC index, switch index, name, hint, minimum, maximum,
        // then 0; row 5 reads 5, 205, 15, R5, hint5, -10, 1000, 0.
        s += std::to_string(r) + "\t" + std::to_string(ac) + "\t" + std::to_string(sts) + "\t" + name + "\thint" +
            std::to_string(r) + "\t" + range + "\t0\n";
    }
    return s;
}

// The keypad hands back a typed value a few millionths off; a write is found within that.
bool wroteNear(const FakeDevice& d, int index, float value)
{
    // Only writes to module 0 count, so a write with the same index on another module is not
    // matched.
    for (const FakeDevice::Write& w : d.writes)
        if (w.module == 0 && w.index == index && std::fabs(w.value - value) < 1e-4f)
            return true;
    return false;
}

// Indexed by grid code; AcPage falls back to the first section for any code of 4 or more.
const char* const kSection[] = { "China", "America", "Australia", "UK" };

// The settings page with the rows of a grid code loaded, as the start-up leaves them.
struct AcPage : SettingsPage {
    // The grid code goes into set[53] before the rows load, and attach comes last so the writes
    // and tips made during set-up are cleared before the test acts.
    explicit AcPage(int code, std::set<int> nullRows = {})
    {
        set[53].value = code;
        // Code 4 has no section of its own here, so it loads the "China" rows.
        tree.writeFile("bin/pcs_interface.pdu", interfaceFile(kSection[code < 4 ? code : 0], nullRows));
        // false loads the non-English rows, as the last test's call with its english flag shows.
        loadGridCodeRows(false, code);
        attach();
    }
    QLineEdit* edit(const char* name) { return w<QLineEdit>(name); }
};

TEST(Tab_set_ac, RefresherOfEachPageByGridCode)
{
    // The form page that a field of each refresher lies on, by refresher number.
    const char* const probe[10] = { nullptr, "lineEdit_52", "lineEdit_18", "lineEdit_56", "lineEdit_66",
        "lineEdit_124", "lineEdit_129", "lineEdit_147", "lineEdit_146", "lineEdit_165" };
    struct Case {
        int code;
        const char* refreshers;   // pages 1 to 9; 0 refreshes nothing
    };
    const Case cases[] = { { 0, "123490009" }, { 1, "123456789" }, { 2, "125347899" }, { 3, "123490009" },
        { 4, "120000009" } };
    for (const Case& c : cases) {
        AcPage p(c.code);
        // Each page adds one digit: the highest refresher whose probe field it filled, or 0 when
        // it filled none.
        std::string got;
        for (int page = 1; page <= 9; ++page) {
            // Probes are blanked before every page so text left by an earlier page cannot count.
            for (int r = 1; r <= 9; ++r)
                p.edit(probe[r])->setText("");
            p.tab.fresh_ac(page);
            char filled = '0';
            // When several probes fill, the last one wins; code 2's "5" on page 3 means
            // fresh_ac(3) filled lineEdit_124 and none of the higher probes.
            for (int r = 1; r <= 9; ++r)
                if (!p.edit(probe[r])->text().isEmpty())
                    filled = char('0' + r);
            got += filled;
        }
        // Code 4, loaded with the China rows, still differs from code 0: only pages 1, 2 and 9
        // fill anything.
        EXPECT_EQ(got, c.refreshers) << "grid code " << c.code;
    }
}

TEST(Tab_set_ac, LayoutOfEachGridCode)
{
    // Code 2 alone shows the DRMS box, hides the third low-voltage stage, moves the
    // under-frequency label up to 95, offers five modes and retitles the ride-through group.
    struct Case {
        int code;
        bool softStart, fvrtLimit, drms, lowVoltage3;
        int delayY, underFreqY;
        int modes;
        const char* rideThroughTitle;
    };
    const Case cases[] = {
        { 0, false, false, false, true, 300, 175, 3, "电压穿越" },
        { 1, true, true, false, true, 340, 175, 4, "电压穿越" },
        { 2, false, false, true, false, 300, 95, 5, "功率因数曲线设置" },
        { 3, false, false, false, true, 300, 175, 3, "电压穿越" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Row 20 is named "NULL" too, but only the listed rows hide by name.
        AcPage p(c.code, { 6, 10, 13, 47, 20 });
        EXPECT_EQ(!p.w<QLabel>("label_107")->isHidden(), c.softStart);
        EXPECT_EQ(!p.edit("lineEdit_54")->isHidden(), c.softStart);
        EXPECT_EQ(!p.w<QComboBox>("comboBox_22")->isHidden(), c.fvrtLimit);
        EXPECT_EQ(!p.w<QComboBox>("comboBox_52")->isHidden(), c.drms);
        EXPECT_EQ(!p.edit("lineEdit_128")->isHidden(), c.lowVoltage3);
        // The delay label sits at 300 or 340 depending on the code, and its field is always 5
        // pixels lower.
        EXPECT_EQ(p.w<QLabel>("label_105")->y(), c.delayY);
        EXPECT_EQ(p.edit("lineEdit_52")->y(), c.delayY + 5);
        EXPECT_EQ(p.w<QLabel>("label_151")->y(), c.underFreqY);
        EXPECT_EQ(p.w<QComboBox>("comboBox_13")->count(), c.modes);
        EXPECT_EQ(p.w<QComboBox>("comboBox_16")->count(), c.modes);
        EXPECT_EQ(p.w<QGroupBox>("groupBox_6")->title(), QString::fromUtf8(c.rideThroughTitle));
        // Captions from the rows; "NULL" hides only its own listed rows.
        EXPECT_EQ(p.w<QLabel>("label_122")->text(), QString("R0"));
        // label_106 carries row 61, the normal ramp rate, as the generated rows name it.
        EXPECT_EQ(p.w<QLabel>("label_106")->text(), QString("R61"));
        // These widgets belong to rows listed as NULL and are hidden, while lineEdit_63 and
        // lineEdit_156 beside them stay shown.
        EXPECT_TRUE(p.w<QLabel>("label_135")->isHidden());
        EXPECT_TRUE(p.edit("lineEdit_62")->isHidden());
        EXPECT_TRUE(p.edit("lineEdit_175")->isHidden());
        EXPECT_TRUE(p.w<QLabel>("label_340")->isHidden());
        EXPECT_TRUE(p.edit("lineEdit_155")->isHidden());
        EXPECT_FALSE(p.edit("lineEdit_63")->isHidden());
        EXPECT_FALSE(p.edit("lineEdit_156")->isHidden());
        EXPECT_EQ(p.w<QLabel>("label_337")->text(), QString("NULL"));
        EXPECT_FALSE(p.edit("lineEdit_138")->isHidden());
    }
}

TEST(Tab_set_ac, TenMinuteOvervoltageTakesTheThirdUndervoltageRow)
{
    // Code 3 with rows 8 and 9 named NULL: lineEdit_64 hides, lineEdit_175 shows in its place and
    // its label moves to y 260.
    AcPage p(3, { 8, 9 });
    EXPECT_FALSE(p.edit("lineEdit_175")->isHidden());
    EXPECT_TRUE(p.edit("lineEdit_64")->isHidden());
    EXPECT_EQ(p.w<QLabel>("label_421")->y(), 260);
}

TEST(Tab_set_ac, LocalPowerFactorBands)
{
    struct Case {
        const char* typed;
        bool written;
    };
    // Accepted values run from 0.5 to 1 in magnitude on either sign: 0.5, -0.5 and 1 are written
    // to index 115, while 0.3, -0.49 and 1.1 are refused.
    const Case cases[] = { { "0.3", false }, { "0.5", true }, { "-0.5", true }, { "-0.49", false }, { "1", true },
        { "1.1", false } };
    for (const Case& c : cases) {
        // A fresh page for each case, so the write count checks this entry alone.
        AcPage p(0);
        p.entry("on_lineEdit_167_selectionChanged", c.typed);
        EXPECT_EQ(wroteNear(p.ac, 115, std::stof(c.typed)), c.written) << c.typed;
        // A refused value writes nothing, rather than a value clamped to the band.
        EXPECT_EQ(p.ac.writes.size(), c.written ? 1u : 0u) << c.typed;
    }
}

TEST(Tab_set_ac, SoftStartRampKeepsWhatWasTyped)
{
    AcPage p(1);
    // The module already holds 0.025, which is what the typed entry comes to once cut.
    p.ac.config[{ 0, 100 }] = 0.025f;
    p.entry("on_lineEdit_54_selectionChanged", "0.0256");
    // Written cut to three decimals: 0.0256 goes out as 0.025.
    EXPECT_TRUE(p.ac.wrote(0, 100, 0.025f));
    // The typed value is kept in slot 2 of setting.dat, and the refresh below shows it instead of
    // the module's 0.025.
    EXPECT_NEAR(shownValue(p.tree, 2), 0.0256f, 1e-4f);
    p.show(4, 4);
    EXPECT_EQ(p.edit("lineEdit_54")->text(), QString("0.0256"));

    // The frequency ride-through times keep one decimal, cut: 0.7 is written as 0.7, 0.39 as 0.3.
    p.entry("on_lineEdit_137_selectionChanged", "0.7");
    EXPECT_TRUE(p.ac.wrote(0, 163, 0.7f));
    p.entry("on_lineEdit_141_selectionChanged", "0.39");
    EXPECT_TRUE(p.ac.wrote(0, 165, 0.3f));
    // Slot 1 of setting.dat holds the typed 0.39 for this field.
    EXPECT_NEAR(shownValue(p.tree, 1), 0.39f, 1e-4f);
}

TEST(Tab_set_ac, FrequencyRideThroughTimesShowWhatWasTypedToTwoDecimals)
{
    AcPage p(1);
    p.entry("on_lineEdit_137_selectionChanged", "0.16");
    p.entry("on_lineEdit_141_selectionChanged", "1.25");
    // 0.16 goes out as 0.1 and 1.25 as 1.2, each cut to one decimal.
    EXPECT_TRUE(p.ac.wrote(0, 163, 0.1f));
    EXPECT_TRUE(p.ac.wrote(0, 165, 1.2f));
    // The module holds the cut values; the page shows the typed ones.
    p.ac.config[{ 0, 163 }] = 0.1f;
    p.ac.config[{ 0, 165 }] = 1.2f;
    p.ac.config[{ 0, 162 }] = 0.16f;
    // Refreshing page 6 reads the cut values from the module but fills these two fields with the
    // typed values kept in setting.dat.
    p.tab.fresh_ac(6);
    EXPECT_EQ(p.edit("lineEdit_137")->text(), QString("0.16"));
    EXPECT_EQ(p.edit("lineEdit_141")->text(), QString("1.25"));
    // Their neighbours read from the module keep one decimal.
    EXPECT_EQ(p.edit("lineEdit_133")->text(), QString("0.2"));
}

TEST(Tab_set_ac, FailedReadsShowNotAValue)
{
    AcPage p(0);
    // Only index 88 is readable, so every other read on the page fails.
    p.ac.config[{ 0, 88 }] = 0.2f;
    p.show(4, 4);
    // Unread fields show N/A, while the readable ramp rate below shows with three decimals.
    EXPECT_EQ(p.edit("lineEdit_52")->text(), QString("N/A"));
    EXPECT_EQ(p.edit("lineEdit_54")->text(), QString("N/A"));
    EXPECT_EQ(p.edit("lineEdit_53")->text(), QString("0.200"));
    p.tab.fresh_ac(3);
    EXPECT_EQ(p.edit("lineEdit_56")->text(), QString("N/A"));
    // Once row 0's AC index 81 reads, page 3 shows it with two decimals.
    p.ac.config[{ 0, 81 }] = 1.1f;
    p.tab.fresh_ac(3);
    EXPECT_EQ(p.edit("lineEdit_56")->text(), QString("1.10"));
}

TEST(Tab_set_ac, SwitchesPackedInConfiguration127)
{
    struct Case {
        const char* slot;
        int row;
        float before;   // negative: the read fails
        float written;  // negative: nothing is written
    };
    // Each box owns one bit of configuration 127 and keeps the other bits as read: comboBox_19 bit
    // 0 (6 becomes 7), comboBox_23 bit 1 (7 becomes 5), comboBox_26 bit 2 (1 becomes 5).
    const Case cases[] = {
        { "on_comboBox_19_activated", 1, 6, 7 },
        { "on_comboBox_23_activated", 0, 7, 5 },
        { "on_comboBox_26_activated", 1, 1, 5 },
        { "on_comboBox_26_activated", 1, -1, -1 },
        { "on_comboBox_19_activated", 0, -1, -1 },
    };
    // When the read of 127 fails, neither row chosen writes anything.
    for (const Case& c : cases) {
        AcPage p(0);
        if (c.before >= 0)
            p.ac.config[{ 0, 127 }] = c.before;
        p.combo(c.slot, c.row);
        if (c.written < 0) {
            EXPECT_TRUE(p.ac.writes.empty()) << c.slot;
        } else {
            EXPECT_TRUE(p.ac.wrote(0, 127, c.written)) << c.slot << " " << c.before;
        }
    }
    AcPage shown(0);
    // 5 is binary 101, with bits 0 and 2 set and bit 1 clear, which gives the indexes 1, 0 and 1
    // below.
    shown.ac.config[{ 0, 127 }] = 5;
    shown.tab.fresh_ac(5);
    EXPECT_EQ(shown.w<QComboBox>("comboBox_19")->currentIndex(), 1);
    EXPECT_EQ(shown.w<QComboBox>("comboBox_23")->currentIndex(), 0);
    EXPECT_EQ(shown.w<QComboBox>("comboBox_26")->currentIndex(), 1);
}

TEST(Tab_set_ac, CertificationEntriesTakeTheirRow)
{
    AcPage p(1);
    p.entry("on_lineEdit_56_selectionChanged", "1.5");   // above row 0's maximum
    EXPECT_TRUE(p.nothingWritten());
    p.entry("on_lineEdit_56_selectionChanged", "1.2");
    // Within range, row 0's AC index 81 is written first and its switch index 60 second, on the
    // sts device.
    EXPECT_EQ(p.order, (std::vector<std::string>{ "ac 0 81", "sts 0 60" }));
    // The switch device receives the same value as the AC write.
    EXPECT_TRUE(wroteNear(p.sts, 60, 1.2f));
    p.clearWrites();
    // Row 19 has no switch index: the AC/DC index of the row only.
    p.entry("on_lineEdit_124_selectionChanged", "3");
    // 219 is 200 plus 19, from the generated row.
    EXPECT_EQ(p.order, (std::vector<std::string>{ "ac 0 219" }));
    p.clearWrites();
    // The third low-voltage stage writes its fixed index, the normal ramp rate its row's.
    p.entry("on_lineEdit_128_selectionChanged", "2");
    EXPECT_EQ(p.order, (std::vector<std::string>{ "ac 0 150", "sts 0 37" }));
    p.clearWrites();
    p.entry("on_lineEdit_53_selectionChanged", "2");
    // Row 61's switch index, 71, is not written for the ramp rate.
    EXPECT_EQ(p.order, (std::vector<std::string>{ "ac 0 88" }));
}

// A converter value that could not be read shows no row on the basic and AC sub-pages: row 0
// would pass for the converter's choice. The other choices of the page still show, and the
// refresh writes nothing.
TEST(Tab_set_ac, UnreadChoiceShowsNoRow)
{
    // Each box gives its name, the module and index its refresh reads, the value set there and the
    // row that value should select; comboBox_16 shows value 1 at row 2.
    struct Box {
        const char* name;
        int module, index;
        float value;
        int row;
    };
    // Sub-page 0 (basic), AC page 1 and AC page 2, each with the choices its refresh shows.
    const std::vector<Box> basic = { { "comboBox_10", 0, 108, 2, 2 }, { "comboBox_29", 0, 145, 1, 1 },
        { "comboBox_16", 0, 94, 1, 2 }, { "comboBox_17", 1001, 26, 1, 1 } };
    const std::vector<Box> ac1 = { { "comboBox_27", 0, 145, 1, 1 }, { "comboBox_13", 0, 94, 1, 2 },
        { "comboBox_18", 0, 112, 1, 1 }, { "comboBox_24", 0, 113, 1, 1 } };
    const std::vector<Box> ac2 = { { "comboBox_20", 0, 74, 1, 1 }, { "comboBox_22", 0, 190, 1, 1 },
        { "comboBox_25", 0, 111, 1, 1 }, { "comboBox_52", 0, 273, 1, 1 } };
    struct Page {
        const char* name;
        const std::vector<Box>* boxes;
        std::function<void(AcPage&)> refresh;
    };
    const Page pages[] = {
        { "basic", &basic, [](AcPage& p) { p.show(0, 0); } },
        { "ac 1", &ac1, [](AcPage& p) { p.show(4, 4); } },
        { "ac 2", &ac2, [](AcPage& p) { p.tab.fresh_ac(2); } },
    };
    for (const Page& page : pages) {
        // Each pass leaves one box's value out of the fake's configuration so that its read fails,
        // and sets all the others.
        for (const Box& unread : *page.boxes) {
            SCOPED_TRACE(std::string(page.name) + ", " + unread.name + " unread");
            AcPage p(0);
            for (const Box& b : *page.boxes) {
                // Module 0 values go on the AC fake, and the branch's module 1001 value goes on
                // the DC fake.
                FakeDevice& d = b.module == 0 ? static_cast<FakeDevice&>(p.ac) : p.dc;
                if (&b != &unread)
                    d.config[{ b.module, b.index }] = b.value;
            }
            // Cleared so that only writes made by the refresh itself can fail the last check.
            p.clearWrites();
            page.refresh(p);
            for (const Box& b : *page.boxes) {
                QComboBox* box = p.w<QComboBox>(b.name);
                if (&b == &unread) {
                    // -1 with empty text means no row is selected, not row 0.
                    EXPECT_EQ(box->currentIndex(), -1) << b.name;
                    EXPECT_TRUE(box->currentText().isEmpty()) << b.name;
                } else {
                    EXPECT_EQ(box->currentIndex(), b.row) << b.name;
                }
            }
            EXPECT_TRUE(p.nothingWritten());
        }
    }
}

TEST(Tab_set_ac, ReactiveModeChoiceSetsTheBasicPage)
{
    AcPage p(1);
    // 255 selects row 0 of comboBox_13.
    p.ac.config[{ 0, 94 }] = 255;
    p.show(4, 4);
    EXPECT_EQ(p.w<QComboBox>("comboBox_13")->currentIndex(), 0);
    p.combo("on_comboBox_13_activated", 0);
    EXPECT_TRUE(p.ac.wrote(0, 94, 255));
    p.combo("on_comboBox_13_activated", 2);
    // Row 2 writes 1, and the basic page follows: the reactive power field is enabled and the
    // power factor field disabled, as for mode 1 in the basic layout test.
    EXPECT_TRUE(p.ac.wrote(0, 94, 1));
    EXPECT_TRUE(p.w<QLineEdit>("lineEdit_20")->isEnabled());
    EXPECT_FALSE(p.w<QLineEdit>("lineEdit_29")->isEnabled());
}

// The operation log names what a protection field writes by the name file's name of that
// configuration index; the name carries the number of the certification row whose caption the
// field stands under ("电压保护参数5" for the row captioned by row 5), in both languages and with
// every grid code's captions.
TEST(Tab_set_ac, ProtectionFieldsWriteTheParameterNamedAfterTheirCaptionsRow)
{
    struct Row {
        const char* label;
        const char* field;
        bool voltage;
    };
    const Row rows[] = { { "label_122", "lineEdit_56", true }, { "label_125", "lineEdit_57", true },
        { "label_127", "lineEdit_58", true }, { "label_129", "lineEdit_59", true }, { "label_131", "lineEdit_60", true },
        { "label_133", "lineEdit_61", true }, { "label_135", "lineEdit_62", true }, { "label_137", "lineEdit_63", true },
        { "label_139", "lineEdit_64", true }, { "label_141", "lineEdit_65", true }, { "label_421", "lineEdit_175", true },
        { "label_142", "lineEdit_66", false }, { "label_143", "lineEdit_67", false }, { "label_147", "lineEdit_68", false },
        { "label_149", "lineEdit_69", false }, { "label_151", "lineEdit_70", false }, { "label_153", "lineEdit_71", false },
        { "label_155", "lineEdit_72", false }, { "label_157", "lineEdit_73", false } };
    // Each of the two languages and each of grid codes 0 to 3 builds a fresh page from the shipped
    // template files.
    for (bool english : { false, true }) {
        for (int code = 0; code < 4; ++code) {
            SCOPED_TRACE(std::string(kSection[code]) + (english ? " English" : ""));
            SettingsPage p;
            for (const char* file : { "conf/map.pdu", "conf/map_english.pdu", "bin/pcs_interface.pdu",
                     "bin/pcs_interface_english.pdu" }) {
                std::ifstream in(RuntimeTree::templateDir() + "/" + file, std::ios::binary);
                ASSERT_TRUE(in) << file;
                p.tree.writeFile(file, std::string(std::istreambuf_iterator<char>(in), {}));
            }
            set[53].value = code;
            // Cleared before loading so each pass starts from its own language's names.
            clearNameTables();
            loadDeviceNames(english);
            ASSERT_GT(loadGridCodeRows(english, code), 18);
            p.attach();
            for (const Row& row : rows) {
                const QString caption = p.w<QLabel>(row.label)->text();
                if (caption == "NULL")
                    continue;   // the row is hidden
                // The caption must match exactly one row's name, so the row number in the expected
                // name is unambiguous.
                std::vector<int> captioned;
                for (int r = 0; r < 62; ++r)
                    if (QString::fromUtf8(uiRzData[r].name) == caption)
                        captioned.push_back(r);
                ASSERT_EQ(captioned.size(), 1u) << row.label << " \"" << caption.toStdString() << "\"";
                const UiRzData& d = uiRzData[captioned[0]];
                p.clearWrites();
                p.entry(("on_" + std::string(row.field) + "_selectionChanged").c_str(),
                    QByteArray::number((d.minValue + d.maxValue) / 2).constData());
                ASSERT_FALSE(p.ac.writes.empty()) << row.field;
                // Only the first AC write is checked; a row with a switch index also writes the
                // sts device afterwards.
                const int index = p.ac.writes[0].index;
                const char* kind = english ? (row.voltage ? "Voltage protection " : "Frequency protection ")
                                           : (row.voltage ? "电压保护参数" : "频率保护参数");
                // In English, a voltage field under row 5's caption expects "Voltage protection
                // 5".
                EXPECT_EQ(std::string(text_dcac_config[index]), kind + std::to_string(captioned[0]))
                    << row.field << " under \"" << caption.toStdString() << "\" writes " << index;
            }
        }
    }
}

} // namespace
