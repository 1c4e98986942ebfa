/*
 * Tests the basic and DC-parameter sub-pages of the settings tab against fake converters through
 * the SettingsPage harness. Globals in set[] steer the page. set[54] is the dispatch mode. set[24]
 * says whether the branch is reached over its own link (the DC fake) or through the AC/DC
 * converter (the AC fake). set[7] chooses between the picked branch and module 0 for all branches,
 * and set[23] is the branch count. Each case sets those globals and the fakes' configuration,
 * attaches, then refreshes or drives a slot, and checks enabled widgets, shown values, writes and
 * the tip codes the tab sends: 3 after an accepted write and 4 after a refused one.
 */
#include "settingspage.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <cmath>
#include <string>
#include <vector>

namespace {

// One row per layout: the set[] values, the shown branch module, what configuration 94 reads, the
// branch's DC control mode, and a 0/1 string of enabled widgets in the listed order.
struct LayoutCase {
    const char* name;
    int set54, set24, set7, basicDcModule;
    float reactive;    // AC/DC configuration 94; NAN: unreadable
    float dcMode;      // DC control mode of the branch
    // Enabled: comboBox_10, _29, _16, lineEdit_21, _20, _29, _184, comboBox_17, lineEdit_186, _187.
    const char* enabled;
};

TEST(Tab_set_basic, DispatchLayoutByModeReactiveModeAndBranchLock)
{
    // NaN marks a reactive mode whose read should fail; it is never put into the fake.
    const float unread = std::nanf("");
    // Fixed power factor (reactive 0) enables the first four and lineEdit_29, and fixed reactive
    // power (1) the first four and lineEdit_20; DC mode 0 enables comboBox_17 and lineEdit_186,
    // mode 1 comboBox_17 and lineEdit_187; with set[7] 0 only the first branch, 1001, keeps its DC
    // fields.
    const LayoutCase cases[] = {
        { "ac, fixed power factor", 0, 0, 1, 1001, 0, 0, "1111010000" },
        { "ac, fixed reactive power", 0, 0, 1, 1001, 1, 0, "1111100000" },
        { "ac, volt-var", 0, 0, 1, 1001, 2, 0, "1111100000" },
        { "ac, power-factor curve", 0, 0, 1, 1001, 3, 0, "1111010000" },
        { "ac, reactive disabled", 0, 0, 1, 1001, 255, 0, "1111000000" },
        { "ac, reactive unreadable", 0, 0, 1, 1001, unread, 0, "1111000000" },
        { "dc, constant current, own link", 1, 0, 1, 1001, 0, 0, "1000000110" },
        { "dc, constant power, via ac/dc", 1, 1, 1, 1001, 0, 1, "1000000101" },
        { "branch, own link", 2, 0, 1, 1001, 3, 0, "1110010000" },
        { "branch, via ac/dc", 2, 1, 1, 1001, 1, 0, "1110101000" },
        { "dc, all branches, second position", 1, 0, 0, 1002, 0, 0, "1000000000" },
        { "dc, all branches, first position", 1, 0, 0, 1001, 0, 0, "1000000110" },
        { "unknown mode keeps the form", 7, 0, 1, 1001, 0, 0, "1111111111" },
    };
    const char* widgets[] = { "comboBox_10", "comboBox_29", "comboBox_16", "lineEdit_21", "lineEdit_20",
        "lineEdit_29", "lineEdit_184", "comboBox_17", "lineEdit_186", "lineEdit_187" };
    for (const LayoutCase& c : cases) {
        SettingsPage p(1);
        set[54].value = c.set54;
        set[24].value = c.set24;
        set[7].value = c.set7;
        // The AC converter's configuration 108 mirrors the dispatch mode.
        p.ac.config[{ 0, 108 }] = float(c.set54);
        if (!std::isnan(c.reactive))
            p.ac.config[{ 0, 94 }] = c.reactive;
        // The DC mode is set on both fakes for the shown branch, as configuration 95 on the AC
        // side and 26 on the DC side, so either link reads it.
        p.ac.config[{ c.basicDcModule, 95 }] = c.dcMode;
        p.dc.config[{ c.basicDcModule, 26 }] = c.dcMode;
        p.attach();
        // Assigned again after attach so the refresh sees the case's mode whatever attaching left
        // in set[54].
        set[54].value = c.set54;
        p.tab.basicDcModule = c.basicDcModule;
        p.show(0, 0);
        std::string got;
        for (const char* name : widgets)
            got += p.w<QWidget>(name)->isEnabled() ? '1' : '0';
        EXPECT_EQ(got, c.enabled) << c.name;
    }
}

TEST(Tab_set_basic, ShowsTheConverterValues)
{
    struct ReactiveCase {
        float value;
        bool readable;
        int row;
    };
    // The row is one past the reactive value, with 255 at row 0; an unread value selects no row.
    const ReactiveCase reactive[] = { { 255, true, 0 }, { 2, true, 3 }, { 0, true, 1 }, { 0, false, -1 } };
    for (const ReactiveCase& r : reactive) {
        SettingsPage p;
        set[24].value = 0;
        set[53].value = 1;   // the American code offers the volt-var mode
        p.ac.config[{ 0, 108 }] = 2;
        p.ac.config[{ 0, 145 }] = 1;
        if (r.readable)
            p.ac.config[{ 0, 94 }] = r.value;
        // These check rounding: 12.34 shows as 12.3 and -5 as -5.0 with one decimal, and 0.95 with
        // two.
        p.ac.analog[{ 0, 47 }] = 12.34f;
        p.ac.analog[{ 0, 48 }] = -5;
        p.ac.analog[{ 0, 70 }] = 0.95f;
        // Branch values come from module 1003, matching basicDcModule below; with set[24] 0 its
        // control mode is read from the DC fake's configuration 26.
        p.ac.analog[{ 1003, 47 }] = 7;
        p.dc.analog[{ 1003, 23 }] = -20;
        p.dc.analog[{ 1003, 24 }] = 3.5f;
        p.dc.config[{ 1003, 26 }] = 1;
        p.attach();
        p.tab.basicDcModule = 1003;
        p.show(0, 0);
        EXPECT_EQ(p.w<QComboBox>("comboBox_10")->currentIndex(), 2);
        EXPECT_EQ(p.w<QComboBox>("comboBox_29")->currentIndex(), 1);
        EXPECT_EQ(p.w<QComboBox>("comboBox_16")->currentIndex(), r.row) << r.value;
        EXPECT_EQ(p.w<QLineEdit>("lineEdit_21")->text(), "12.3");
        EXPECT_EQ(p.w<QLineEdit>("lineEdit_20")->text(), "-5.0");
        EXPECT_EQ(p.w<QLineEdit>("lineEdit_29")->text(), "0.95");
        EXPECT_EQ(p.w<QLineEdit>("lineEdit_184")->text(), "7.0");
        EXPECT_EQ(p.w<QComboBox>("comboBox_17")->currentIndex(), 1);
        EXPECT_EQ(p.w<QLineEdit>("lineEdit_186")->text(), "-20.0");
        EXPECT_EQ(p.w<QLineEdit>("lineEdit_187")->text(), "3.5");
    }
    // The text of 255 is "disabled", and choosing it writes 255.
    SettingsPage p;
    p.attach();
    EXPECT_EQ(p.w<QComboBox>("comboBox_16")->itemText(0), QString::fromUtf8("不启用"));
    // Choosing row 0 writes 255 and row 3 writes 2, the reverse of the mapping shown above.
    p.combo("on_comboBox_16_activated", 0);
    p.combo("on_comboBox_16_activated", 3);
    EXPECT_TRUE(p.ac.wrote(0, 94, 255));
    EXPECT_TRUE(p.ac.wrote(0, 94, 2));
}

TEST(Tab_set_basic, BranchPickerKeepsOnlyTheCabinetsBranches)
{
    SettingsPage p;
    set[23].value = 4;
    p.attach();
    p.show(0, 0);
    QComboBox* picker = p.w<QComboBox>("comboBox_2");
    EXPECT_EQ(picker->count(), 4);
    set[23].value = 8;
    p.tab.mpaintEvent();
    // Raising set[23] to 8 afterwards adds no entries on the refresh.
    EXPECT_EQ(picker->count(), 4);
    p.combo("on_comboBox_2_activated", 3);
    // Entry 3 selects module 1004, the picker's index plus 1001, without writing anything.
    EXPECT_EQ(p.tab.basicDcModule, 1004);
    EXPECT_TRUE(p.nothingWritten());
}

TEST(Tab_set_basic, BranchPickerOffersOnlyBranchesTheWritesReach)
{
    struct Case {
        int branches;   // set[23]
        int offered;
    };
    // Offered entries are set[23] clamped to 1..8: 10 and 9 give 8, while 0 and -2 give 1.
    const Case cases[] = { { 10, 8 }, { 9, 8 }, { 8, 8 }, { 3, 3 }, { 1, 1 }, { 0, 1 }, { -2, 1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.branches);
        SettingsPage p;
        set[23].value = c.branches;
        set[54].value = 1;
        p.ac.config[{ 0, 108 }] = 1;
        p.attach();
        p.show(0, 0);
        QComboBox* picker = p.w<QComboBox>("comboBox_2");
        ASSERT_EQ(picker->count(), c.offered);
        EXPECT_EQ(Tab_set::branchCount(), c.offered) << "the DC sub-page's picker follows the same rule";
        EXPECT_EQ(picker->itemText(c.offered - 1), QString::number(c.offered));
        // The last branch offered takes the control mode and the set-points.
        picker->setCurrentIndex(c.offered - 1);
        p.combo("on_comboBox_2_activated", c.offered - 1);
        // The last offered branch's module is 1000 plus the count, for example 1008 for 10
        // branches.
        const int last = 1000 + c.offered;
        EXPECT_EQ(p.tab.basicDcModule, last);
        p.combo("on_comboBox_17_activated", 1);
        p.entry("on_lineEdit_186_selectionChanged", "12");
        // The control-mode choice and the current set-point both reach that module on the DC fake,
        // and each sends tip code 3.
        ASSERT_EQ(p.dc.writes.size(), 2u);
        EXPECT_TRUE(p.dc.wrote(last, 26, 1));
        EXPECT_EQ(p.dc.writes[1].module, last);
        EXPECT_EQ(p.dc.writes[1].index, 1001);
        EXPECT_EQ(p.tips, (std::vector<int>{ 3, 3 }));
    }
    // A branch the cabinet no longer has falls back to the first.
    SettingsPage p;
    set[23].value = 8;
    p.attach();
    p.show(0, 0);
    p.w<QComboBox>("comboBox_2")->setCurrentIndex(7);
    // Branch 8, module 1008, is picked before the count shrinks to 4.
    p.combo("on_comboBox_2_activated", 7);
    set[23].value = 4;
    p.tab.mpaintEvent();
    EXPECT_EQ(p.w<QComboBox>("comboBox_2")->count(), 4);
    // The picker resets to its first entry and the shown module to 1001.
    EXPECT_EQ(p.w<QComboBox>("comboBox_2")->currentIndex(), 0);
    EXPECT_EQ(p.tab.basicDcModule, 1001);
}

TEST(Tab_set_basic, DispatchModeGoesToBothConvertersAndTheSettings)
{
    SettingsPage p;
    p.attach();
    // One choice writes configuration 108 on the AC fake and 21 on the DC fake, sets set[54] and
    // saves it in monitorset.txt.
    p.combo("on_comboBox_10_activated", 2);
    EXPECT_TRUE(p.ac.wrote(0, 108, 2));
    EXPECT_TRUE(p.dc.wrote(0, 21, 2));
    EXPECT_EQ(set[54].value, 2);
    EXPECT_EQ(savedSetting(54).value, 2);
    p.combo("on_comboBox_29_activated", 3);
    EXPECT_TRUE(p.ac.wrote(0, 145, 3));
}

struct SetpointCase {
    const char* name;
    const char* slot;
    const char* typed;
    int set7;
    int module, index;   // index 0: nothing written
    float value;
};

TEST(Tab_set_basic, DispatchSetpointsGoOutWithoutWaiting)
{
    // 770 is accepted and 770.1 refused; -0.9 is accepted and 1.01 refused; 1000 is accepted and
    // 1000.5 refused. Active power, reactive power and power factor go to module 20, branch
    // set-points to the picked module with set[7] 1 or to module 0 with set[7] 0, all on the DC
    // fake.
    const SetpointCase cases[] = {
        { "active power", "on_lineEdit_21_selectionChanged", "12.5", 1, 20, 87, 12.5f },
        { "reactive power at its limit", "on_lineEdit_20_selectionChanged", "-770", 1, 20, 76, -770 },
        { "power factor", "on_lineEdit_29_selectionChanged", "-0.9", 1, 20, 85, -0.9f },
        { "power factor above 1", "on_lineEdit_29_selectionChanged", "1.01", 1, 0, 0, 0 },
        { "active power past its limit", "on_lineEdit_21_selectionChanged", "770.1", 1, 0, 0, 0 },
        { "not a number", "on_lineEdit_21_selectionChanged", ".", 1, 0, 0, 0 },
        { "cancelled", "on_lineEdit_20_selectionChanged", nullptr, 1, 0, 0, 0 },
        { "branch power, picked branch", "on_lineEdit_184_selectionChanged", "100", 1, 1003, 1002, 100 },
        { "branch power, all branches", "on_lineEdit_184_selectionChanged", "-100", 0, 0, 1002, -100 },
        { "dc current", "on_lineEdit_186_selectionChanged", "-1500", 1, 1003, 1001, -1500 },
        { "dc power", "on_lineEdit_187_selectionChanged", "1000", 0, 0, 1000, 1000 },
        { "dc power past its limit", "on_lineEdit_187_selectionChanged", "1000.5", 1, 0, 0, 0 },
    };
    // Each case picks entry 2 (module 1003) and leaves five polls pending on the DC fake; an
    // accepted set-point is written once and nothing is polled, so the write does not wait for its
    // result.
    for (const SetpointCase& c : cases) {
        SettingsPage p;
        p.attach();
        set[7].value = c.set7;
        p.combo("on_comboBox_2_activated", 2);
        p.dc.pendingPolls = 5;
        p.entry(c.slot, c.typed);
        if (c.index == 0) {
            EXPECT_TRUE(p.nothingWritten()) << c.name;
            // A refused or cancelled entry sends no tip either.
            EXPECT_TRUE(p.tips.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(p.dc.writes.size(), 1u) << c.name;
        EXPECT_EQ(p.dc.writes[0].module, c.module) << c.name;
        EXPECT_EQ(p.dc.writes[0].index, c.index) << c.name;
        EXPECT_NEAR(p.dc.writes[0].value, c.value, 1e-4) << c.name;
        EXPECT_TRUE(p.dc.polled.empty()) << c.name;
        EXPECT_EQ(p.tips, std::vector<int>{ 3 }) << c.name;
    }
}

TEST(Tab_set_basic, RefusedDispatchSetpointShowsTheFailure)
{
    SettingsPage p;
    p.attach();
    // -1 makes the DC fake refuse each write; the writes are still made, and each one sends tip 4.
    p.dc.settingResult = -1;
    p.entry("on_lineEdit_21_selectionChanged", "10");
    p.entry("on_lineEdit_187_selectionChanged", "10");
    EXPECT_EQ(p.dc.writes.size(), 2u);
    EXPECT_EQ(p.tips, (std::vector<int>{ 4, 4 }));
}

TEST(Tab_set_basic, DcControlModeByTheLinkThatDrivesTheBranch)
{
    SettingsPage p;
    p.attach();
    // Entry 1 selects module 1002.
    p.combo("on_comboBox_2_activated", 1);
    set[24].value = 0;
    // With set[24] 0 the control mode goes to the DC fake's configuration 26; with 1 it goes to
    // the AC fake's configuration 95 for the same module.
    p.combo("on_comboBox_17_activated", 1);
    EXPECT_TRUE(p.dc.wrote(1002, 26, 1));
    set[24].value = 1;
    p.combo("on_comboBox_17_activated", 0);
    EXPECT_TRUE(p.ac.wrote(1002, 95, 0));
    EXPECT_EQ(p.tips, (std::vector<int>{ 3, 3 }));
}

using Write = std::pair<int, float>;   // index, value

// Checks the count, order, module and values within 1e-3; the ASSERT returns early on a count
// mismatch, so the loop never reads past the writes.
void expectWrites(const FakeDevice& d, int module, const std::vector<Write>& want, const char* name)
{
    ASSERT_EQ(d.writes.size(), want.size()) << name;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(d.writes[i].module, module) << name << " " << i;
        EXPECT_EQ(d.writes[i].index, want[i].first) << name << " " << i;
        EXPECT_NEAR(d.writes[i].value, want[i].second, 1e-3) << name << " " << i;
    }
}

TEST(Tab_set_basic, LeadAcidEntriesWriteTheirDerivedValues)
{
    {
        SettingsPage p;
        set[24].value = 0;
        p.attach();
        // 12 cells on the DC fake, module 1001, write 12 and then 27.6, 26.4, 19.8, 21.6 and 19.8,
        // which are 12 times 2.3, 2.2, 1.65, 1.8 and 1.65.
        p.entry("on_lineEdit_170_selectionChanged", "12");
        expectWrites(p.dc, 1001, { { 42, 12 }, { 37, 27.6f }, { 27, 26.4f }, { 30, 19.8f }, { 46, 21.6f }, { 40, 19.8f } },
            "12 cells, own link");
        EXPECT_EQ(p.tips, std::vector<int>(6, 3));
    }
    {
        SettingsPage p;
        set[24].value = 1;
        set[7].value = 0;
        p.attach();
        // 100 Ah through the AC/DC converter with set[7] 0 writes to module 0 on the AC fake: 100,
        // 15, 100, 5, 2 and 0, where 15, 5 and 2 are 15%, 5% and 2% of the capacity.
        p.entry("on_lineEdit_181_selectionChanged", "100");
        expectWrites(p.ac, 0, { { 117, 100 }, { 103, 15 }, { 121, 100 }, { 119, 5 }, { 102, 2 }, { 120, 0 } },
            "100 Ah, all branches via ac/dc");
    }
    {
        SettingsPage p;
        p.attach();
        // 397 cells and 0 Ah are both refused.
        p.entry("on_lineEdit_170_selectionChanged", "397");
        p.entry("on_lineEdit_181_selectionChanged", "0");
        EXPECT_TRUE(p.nothingWritten());
    }
}

struct LimitCase {
    const char* name;
    const char* slot;
    int set24;
    const char* typed;
    int index;   // 0: refused
};

TEST(Tab_set_basic, DcLimitsTakeTheirRangesFromTheCabinet)
{
    // Own link with selector 0: 30..800 for all three triples.
    const LimitCase cases[] = {
        { "low voltage below its triple", "on_lineEdit_51_selectionChanged", 0, "25", 0 },
        { "low voltage at the triple's minimum", "on_lineEdit_51_selectionChanged", 0, "30", 30 },
        { "low voltage via ac/dc", "on_lineEdit_51_selectionChanged", 1, "30", 90 },
        { "topping charge above its triple", "on_lineEdit_55_selectionChanged", 0, "801", 0 },
        { "topping charge", "on_lineEdit_55_selectionChanged", 0, "800", 37 },
        { "float charge", "on_lineEdit_182_selectionChanged", 1, "500", 93 },
        { "end of discharge", "on_lineEdit_171_selectionChanged", 0, "900", 46 },
        { "end-of-charge current too high", "on_lineEdit_169_selectionChanged", 0, "250.1", 0 },
        { "maximum charge current", "on_lineEdit_168_selectionChanged", 1, "1500", 103 },
        { "maximum discharge current", "on_lineEdit_148_selectionChanged", 0, "50", 44 },
        { "pv wake-up", "on_lineEdit_183_selectionChanged", 1, "30", 122 },
    };
    // Via the AC/DC converter the same field writes another index: low voltage goes to 90 on the
    // AC fake, against 30 on the DC fake.
    for (const LimitCase& c : cases) {
        SettingsPage p;
        set[24].value = 0;
        // With selector 0, attach loads the 30..800 triples, which the check on dcParam[0]
        // confirms.
        currentRackInfo.dcParamSet = 0;
        p.attach();
        EXPECT_EQ(dcParam[0], 30);
        // set[24] changes only after attach, so the ranges stay those of selector 0 while the
        // case's link picks the device and index.
        set[24].value = c.set24;
        // Entry 4 selects module 1005, the module every accepted write must carry.
        p.combo("on_comboBox_2_activated", 4);
        p.entry(c.slot, c.typed);
        if (c.index == 0) {
            EXPECT_TRUE(p.nothingWritten()) << c.name;
            continue;
        }
        const FakeDevice& d = c.set24 == 1 ? static_cast<FakeDevice&>(p.ac) : p.dc;
        ASSERT_EQ(d.writes.size(), 1u) << c.name;
        EXPECT_EQ(d.writes[0].module, 1005) << c.name;
        EXPECT_EQ(d.writes[0].index, c.index) << c.name;
    }
}

struct InputLayoutCase {
    const char* name;
    int type;
    bool dcShown, acidShown;
    const char *low, *end, *top, *floatCaption;
    // Enabled: lineEdit_51, _171, _55, _169, _168, _148, _182; then shown: rows 182 and 183.
    const char* state;
};

TEST(Tab_set_basic, DcParameterPageFollowsTheBranchInputType)
{
    // Lithium and super capacitor give the same layout; pv and dc source change the captions and
    // the enabled fields; lead-acid hides widget_dc and shows widget_acid; reserved type 5 shows
    // both.
    const InputLayoutCase cases[] = {
        { "lithium", 0, true, false, "直流下限电压", "放电终止电压", "均充电压", "浮充电压", "111111100" },
        { "super capacitor", 2, true, false, "直流下限电压", "放电终止电压", "均充电压", "浮充电压", "111111100" },
        { "pv", 1, true, false, "MPPT下限电压", "休眠电压", "光伏最大电压", "MPPT上限电压", "111001111" },
        { "dc source", 3, true, false, "直流下限电压", "放电终止电压", "直流电压上限", "直流输出电压", "001011110" },
        { "lead-acid", 4, false, true, "直流下限电压", "放电终止电压", "均充电压", "浮充电压", "111111111" },
        { "reserved", 5, true, true, "直流下限电压", "放电终止电压", "均充电压", "浮充电压", "111111111" },
    };
    for (const InputLayoutCase& c : cases) {
        SettingsPage p;
        set[24].value = 0;
        // With set[24] 0, the input type is the DC fake's configuration 35 of the branch.
        p.dc.config[{ 1003, 35 }] = float(c.type);
        p.attach();
        // Entry 2 of the DC sub-page's picker selects module 1003, recorded in dcTypeModule.
        p.combo("on_comboBox_activated", 2);
        EXPECT_EQ(p.tab.dcTypeModule, 1003);
        EXPECT_EQ(!p.w<QWidget>("widget_dc")->isHidden(), c.dcShown) << c.name;
        EXPECT_EQ(!p.w<QWidget>("widget_acid")->isHidden(), c.acidShown) << c.name;
        EXPECT_EQ(p.w<QLabel>("label_69")->text(), QString::fromUtf8(c.low)) << c.name;
        EXPECT_EQ(p.w<QLabel>("label_412")->text(), QString::fromUtf8(c.end)) << c.name;
        EXPECT_EQ(p.w<QLabel>("label_59")->text(), QString::fromUtf8(c.top)) << c.name;
        EXPECT_EQ(p.w<QLabel>("label_60")->text(), QString::fromUtf8(c.floatCaption)) << c.name;
        std::string got;
        for (const char* e : { "lineEdit_51", "lineEdit_171", "lineEdit_55", "lineEdit_169", "lineEdit_168",
                 "lineEdit_148", "lineEdit_182" })
            got += p.w<QWidget>(e)->isEnabled() ? '1' : '0';
        // Row 182 counts as shown only when both its field and label_60 are visible; row 183
        // likewise with label_390.
        got += p.w<QWidget>("lineEdit_182")->isHidden() || p.w<QWidget>("label_60")->isHidden() ? '0' : '1';
        got += p.w<QWidget>("lineEdit_183")->isHidden() || p.w<QWidget>("label_390")->isHidden() ? '0' : '1';
        EXPECT_EQ(got, c.state) << c.name;
        if (c.type == 4) {
            // Lead-acid moves widget_acid to (0, 60).
            EXPECT_EQ(p.w<QWidget>("widget_acid")->pos(), QPoint(0, 60));
        }
    }
    // Via the AC/DC library the type is its configuration 104 of the branch.
    SettingsPage p;
    set[24].value = 1;
    p.ac.config[{ 1002, 104 }] = 4;
    p.attach();
    // Entry 1, module 1002, reads type 4 from the AC fake, so widget_dc hides, and the change of
    // type writes nothing.
    p.combo("on_comboBox_activated", 1);
    EXPECT_TRUE(p.w<QWidget>("widget_dc")->isHidden());
    EXPECT_TRUE(p.nothingWritten());
}

TEST(Tab_set_basic, HelpButtonsOpenTheHelpPicture)
{
    SettingsPage p;
    p.attach();
    for (const char* button : { "on_pushButton_11_clicked", "on_pushButton_12_clicked", "on_pushButton_13_clicked" }) {
        // Created before the slot runs, so its 5 ms timer is already running when the help dialog
        // opens; a new closer for each button keeps the opened flags apart.
        HelpCloser closer;
        p.slot(button);
        EXPECT_TRUE(closer.opened) << button;
    }
}

} // namespace
