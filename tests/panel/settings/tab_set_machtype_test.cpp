/*
 * Tests for the machine-type sub-page of Tab_set. Its apply takes the model's rack-table row into
 * the cabinet settings, writes each choice to the AC, DC and switch devices in a fixed order, and
 * lists any blank choice in a message box. Other tests cover which widgets each user level may
 * use, what a refresh shows, control-word entry, lead-acid default parameters and the English
 * layout. Three fixtures build on one another: Apply is a bare Tab_set on fake devices, ApplyPage
 * is a level-3 SettingsPage with device values, and FramedApply puts that page in the Form frame
 * so a test can act while a write is still pending. The globals set[], rackInfoMap,
 * currentRackInfo, keyword_right, MACH_TYPE and localData carry over from test to test, so each
 * test first sets the entries it reads.
 */
#include "tab_set.h"

#include "form.h"
#include "globalvar.h"
#include "interface_sysset.h"
#include "localdatatable.h"
#include "machtypecombo.h"
#include "monitorset.h"
#include "panelfonts.h"
#include "racktable.h"
#include "runtimetree.h"
#include "settingspage.h"
#include "settingstest.h"
#include "widgettest.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QTranslator>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// A Tab_set with no refresh behind it, on fake device views. Its constructor puts the globals in a
// known state, so each test sets only the widgets it needs and then calls run().
struct Apply {
    // Members are built in the order they are declared and destroyed in reverse, so the tree and
    // the devices exist before tab is built and outlive it.
    RuntimeTree tree;
    FakeDevice rtu, tcp, sts;
    PendingDevice ac, dc;
    Tab_set tab;

    Apply()
    {
        // set[] is global and keeps values from earlier tests, so the first 80 entries are zeroed
        // before the few this fixture needs are set.
        for (int i = 0; i < 80; ++i)
            set[i].value = 0;
        set[0].value = 5;
        set[3].text = "192.168.1.10";
        set[4].text = "192.168.1.1";
        set[5].text = "255.255.255.0";
        // With the map empty, only the rows added by addRack exist; UnknownCodeGivesAnEmptyRackRow
        // depends on a code that has no row.
        rackInfoMap.clear();
        // Level 4 is high enough to apply and to change input 1; ApplyWritesNothingBelowLevelThree
        // shows that levels 1 and 2 apply nothing.
        keyword_right = 4;
        // The views are passed in the order rtu, tcp, ac, dc, sts; the apply writes to ac, dc and
        // sts.
        tab.setDeviceViews(&rtu, &tcp, &ac, &dc, &sts);
        // The control word as a refresh would show it from a device that holds 0.
        w<QLineEdit>("lineEdit_3")->setText("0");
        // Any writes made while the fixture was set up are dropped, so each writes list holds only
        // what the apply sends.
        ac.writes.clear();
        dc.writes.clear();
        sts.writes.clear();
        tcp.writes.clear();
    }
    // Looks a child widget up by object name and type; the result is null if no child matches.
    template <typename T> T* w(const char* name) { return tab.findChild<T*>(name); }
    // Shows inputs 2..n, hides the rest.
    void inputs(int n)
    {
        // Box i stands for DC input i+2 and is hidden when i+2 > n. For example, inputs(1) hides
        // all three boxes, inputs(2) shows only comboBox_40 and inputs(4) shows all three.
        const char* boxes[] = { "comboBox_40", "comboBox_41", "comboBox_42" };
        for (int i = 0; i < 3; ++i)
            w<QComboBox>(boxes[i])->setHidden(i + 2 > n);
    }
    // memset zeroes every field the test does not set, so each row starts from all zeros. A second
    // call with the same code replaces the earlier row.
    void addRack(int code, int typeOption, int dcViaAcDc, int strings)
    {
        RackInfoStuct row;
        std::memset(&row, 0, sizeof row);
        row.machineType = code;
        row.typeOption = typeOption;
        row.dcViaAcDc = dcViaAcDc;
        row.stringCount = strings;
        rackInfoMap[code] = row;
    }
    void run()
    {
        // The Boxes object answers the message boxes the apply opens, for as long as it lives, so
        // it has to exist before the slot is invoked.
        Boxes ok;
        // The slot is invoked by name through the meta-object system. On the same thread this runs
        // it directly and returns only when it has finished.
        QMetaObject::invokeMethod(&tab, "on_pushButton_clicked");
    }
};

using Writes = std::vector<std::pair<int, int>>;   // module, index

// Keeps the (module, index) pair of each write in the order made and drops the values, so a test
// can compare the sequence of writes alone.
Writes writesOf(const FakeDevice& d)
{
    Writes out;
    for (const FakeDevice::Write& w : d.writes)
        out.push_back({ w.module, w.index });
    return out;
}

// Model 6 has a rack row with 2 strings and dcViaAcDc 0. The apply copies the code into set[22],
// the string count into set[23] and the dcViaAcDc flag into set[24], and sends the code to AC
// index 156, DC index 53 and switch index 58.
TEST(Tab_set_machtype, DerivesTheCabinetSettingsFromTheRackRow)
{
    Apply a;
    a.addRack(6, 0, 0, 2);
    // MachTypeCombo's own setCurrentIndex takes a model code, not a QComboBox row. Code 101 ends
    // up in set[22] as 101, while its QComboBox row is 34.
    a.w<MachTypeCombo>("comboBox_33")->setCurrentIndex(6);
    a.inputs(2);
    a.run();
    EXPECT_EQ(set[22].value, 6);
    EXPECT_EQ(set[14].value, 1);
    EXPECT_EQ(set[23].value, 2);
    EXPECT_EQ(set[24].value, 0);
    EXPECT_EQ(set[21].value, 1);
    EXPECT_EQ(currentRackInfo.stringCount, 2);
    EXPECT_TRUE(a.ac.wrote(0, 156, 6));
    EXPECT_TRUE(a.dc.wrote(0, 53, 6));
    EXPECT_TRUE(a.sts.wrote(0, 58, 6));
    // The derived settings reach the file.
    EXPECT_EQ(savedSetting(22).value, 6);
    EXPECT_EQ(savedSetting(14).value, 1);
    EXPECT_EQ(savedSetting(23).value, 2);
    EXPECT_EQ(savedSetting(21).value, 1);
    // After the apply, the button is usable again and shows its idle caption.
    EXPECT_TRUE(a.w<QPushButton>("pushButton")->isEnabled());
    EXPECT_EQ(a.w<QPushButton>("pushButton")->text(), QString::fromUtf8("应用"));
}

// Code 101 has no row in rackInfoMap, but code 3 does. The apply still stores 101 in set[22],
// while string count, dcViaAcDc and currentRackInfo come out zero, so only the row matching the
// chosen code counts.
TEST(Tab_set_machtype, UnknownCodeGivesAnEmptyRackRow)
{
    Apply a;
    a.addRack(3, 1, 1, 4);
    a.w<MachTypeCombo>("comboBox_33")->setCurrentIndex(101);
    a.w<QComboBox>("comboBox_35")->setCurrentIndex(4);
    a.inputs(1);
    a.run();
    EXPECT_EQ(set[22].value, 101);
    EXPECT_EQ(set[14].value, 1);
    EXPECT_EQ(set[23].value, 0);
    EXPECT_EQ(set[24].value, 0);
    EXPECT_EQ(set[21].value, 0);
    EXPECT_EQ(currentRackInfo.machineType, 0);
}

TEST(Tab_set_machtype, FixedSettingsRackNumberAndControlWord)
{
    // Each pair is the typed control word and the value stored: values are clamped to 16-bit
    // signed range, so 40000 becomes 32767, -40000 becomes -32768, and 12 is kept.
    const int words[][2] = { { 40000, 32767 }, { -40000, -32768 }, { 12, 12 } };
    for (const auto& word : words) {
        Apply a;
        a.addRack(0, 1, 1, 1);
        a.inputs(1);
        a.w<QLineEdit>("lineEdit_3")->setText(QString::number(word[0]));
        // Rack row 0 is written as 1, so rack number = row + 1. Frequency row 1, voltage row 1,
        // working-mode row 3 and soft-start row 2 are sent as the row numbers themselves, as the
        // checks below show.
        a.w<QComboBox>("comboBox_37")->setCurrentIndex(0);
        a.w<QComboBox>("comboBox_36")->setCurrentIndex(1);
        a.w<QComboBox>("comboBox_50")->setCurrentIndex(1);
        a.w<QComboBox>("comboBox_38")->setCurrentIndex(3);
        a.w<QComboBox>("comboBox_39")->setCurrentIndex(2);
        a.run();
        EXPECT_EQ(set[25].value, word[1]);
        EXPECT_TRUE(a.ac.wrote(0, 126, float(word[1])));
        EXPECT_TRUE(a.dc.wrote(0, 49, float(word[1])));
        EXPECT_TRUE(a.ac.wrote(0, 99, 1));
        EXPECT_TRUE(a.dc.wrote(0, 36, 1));
        EXPECT_TRUE(a.sts.wrote(0, 41, 1));
        EXPECT_TRUE(a.ac.wrote(0, 80, 1));
        EXPECT_TRUE(a.sts.wrote(0, 43, 1));
        EXPECT_TRUE(a.ac.wrote(0, 79, 1));
        EXPECT_TRUE(a.sts.wrote(0, 59, 1));
        EXPECT_TRUE(a.sts.wrote(0, 42, 3));
        EXPECT_TRUE(a.ac.wrote(0, 110, 2));
        EXPECT_TRUE(a.dc.wrote(0, 23, 2));
    }
}

// With one DC input, its type goes to DC module 0 at index 35 (dc[0] is the model write). Because
// row 4 is lead-acid, ten default parameters follow, computed from branch 1001's capacity and cell
// count.
TEST(Tab_set_machtype, SingleInputGoesToAllBranchesWithDefaultsOfTheFirst)
{
    Apply a;
    a.addRack(0, 1, 0, 1);
    a.inputs(1);
    a.w<QComboBox>("comboBox_34")->setCurrentIndex(4);
    a.dc.config[{ 1001, 41 }] = 100;
    a.dc.config[{ 1001, 42 }] = 24;
    // set[7] and dcModule start at values the default writer must not leave changed; the two
    // checks at the end confirm that they come back unchanged.
    set[7].value = 0;
    a.tab.dcModule = 1006;
    a.run();
    const Writes dc = writesOf(a.dc);
    // This guard comes before the indexing below, so a short list fails cleanly instead of reading
    // past its end.
    ASSERT_GE(dc.size(), 12u);
    EXPECT_EQ(dc[1], std::make_pair(0, 35));
    // These are the DC-side indices of the ten lead-acid defaults, in the order they are written.
    const int defaults[10] = { 37, 27, 30, 46, 40, 24, 44, 43, 38, 33 };
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(dc[2 + i], std::make_pair(1001, defaults[i])) << i;
    EXPECT_EQ(set[7].value, 0);
    EXPECT_EQ(a.tab.dcModule, 1006);
}

// Model 13 with four inputs. Only input 3 (comboBox_41) is lead-acid, so its ten defaults fall
// between its own type write and input 4's: 1001 35, 1002 35, 1003 35, ten writes to 1003, 1004
// 35, fourteen branch writes in all.
TEST(Tab_set_machtype, LeadAcidInputGetsItsDefaultsBeforeTheNextInput)
{
    Apply a;
    a.addRack(13, 1, 0, 4);
    a.inputs(4);
    // comboBox_41 stands for input 3 and comboBox_42 for input 4; see inputs().
    a.w<QComboBox>("comboBox_41")->setCurrentIndex(4);
    a.w<QComboBox>("comboBox_42")->setCurrentIndex(1);
    a.dc.config[{ 1003, 41 }] = 200;
    a.dc.config[{ 1003, 42 }] = 48;
    a.run();
    Writes dc = writesOf(a.dc);
    Writes branchWrites;
    for (const auto& w : dc)
        if (w.first >= 1001)
            branchWrites.push_back(w);
    ASSERT_EQ(branchWrites.size(), 14u);
    EXPECT_EQ(branchWrites[0], std::make_pair(1001, 35));
    EXPECT_EQ(branchWrites[1], std::make_pair(1002, 35));
    EXPECT_EQ(branchWrites[2], std::make_pair(1003, 35));
    EXPECT_EQ(branchWrites[3], std::make_pair(1003, 37));
    EXPECT_EQ(branchWrites[12], std::make_pair(1003, 33));
    EXPECT_EQ(branchWrites[13], std::make_pair(1004, 35));
    EXPECT_TRUE(a.dc.wrote(1004, 35, 1));
}

// A rack with dcViaAcDc 1 makes set[24] 1. The input types then go to the AC device at index 104,
// one write per branch 1001..1003, and no defaults follow, even though inputs 1 and 2 are on the
// lead-acid row.
TEST(Tab_set_machtype, AcDcPathWritesTypesWithoutDefaults)
{
    Apply a;
    a.addRack(31, 1, 1, 3);
    a.w<MachTypeCombo>("comboBox_33")->setCurrentIndex(31);
    a.inputs(3);
    a.w<QComboBox>("comboBox_34")->setCurrentIndex(4);
    a.w<QComboBox>("comboBox_40")->setCurrentIndex(4);
    a.run();
    EXPECT_EQ(set[24].value, 1);
    Writes branchWrites;
    for (const auto& w : writesOf(a.ac))
        if (w.first >= 1001)
            branchWrites.push_back(w);
    EXPECT_EQ(branchWrites, (Writes{ { 1001, 104 }, { 1002, 104 }, { 1003, 104 } }));
    EXPECT_TRUE(a.ac.wrote(1002, 104, 4));
}

// With set[24] = 1, the defaults for branch 1003 use the AC side: capacity 100 at index 117, 24
// cells at index 118. Ten writes go to AC module 1003 at the AC-side indices. Of the values, 55.2,
// 52.8, 39.6, 43.2 and 39.6 equal 24 × 2.3, 2.2, 1.65, 1.8 and 1.65, and 100 equals the capacity
// read.
TEST(Tab_set_machtype, LeadAcidDefaultsFromCapacityAndCells)
{
    Apply a;
    set[24].value = 1;
    set[7].value = 0;
    a.tab.dcModule = 1002;
    a.ac.config[{ 1003, 117 }] = 100;
    a.ac.config[{ 1003, 118 }] = 24;
    a.tab.setParmToDefault(1003);
    const int index[10] = { 101, 93, 90, 123, 116, 103, 121, 119, 102, 120 };
    const float value[10] = { 55.2f, 52.8f, 39.6f, 43.2f, 39.6f, 15, 100, 5, 2, 0 };
    // Exactly ten writes are expected. A failed read or any extra write would change this count
    // before the loop indexes the list.
    ASSERT_EQ(a.ac.writes.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(a.ac.writes[i].module, 1003);
        EXPECT_EQ(a.ac.writes[i].index, index[i]);
        EXPECT_NEAR(a.ac.writes[i].value, value[i], 1e-4) << i;
    }
    EXPECT_EQ(set[7].value, 0);
    EXPECT_EQ(a.tab.dcModule, 1002);
}

// Which tab each sub-page shows first, and the sub-page of every other tab.
const int kSubPageOfTab[28] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 6, 6, 7, 7, 2, 3, 0, 2 };

// Each string has one character per widget, in the order of the name list below: 1 means enabled.
// Levels 0 to 2 lock the whole page. Level 3 may use the page, rated frequency, control word and
// apply, but not the model or input 1. Levels 4 and 8 may use all six.
TEST(Tab_set_machtype, LevelRulesOfTheSubPages)
{
    struct LevelCase {
        int level;
        // Machine-type page: page, model, rated frequency, input 1 type, control word, apply.
        const char* machineType;
    };
    const LevelCase cases[] = {
        { 0, "000000" }, { 1, "000000" }, { 2, "000000" }, { 3, "101011" }, { 4, "111111" }, { 8, "111111" },
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.level);
        SettingsPage p(c.level);
        // The debug sub-pages follow their module's online state; here the modules answer.
        p.ac.status[{ 1, 0 }] = 1;
        p.dc.status[{ 1, 100 }] = 1;
        p.attach();
        p.show(1, 1);
        std::string got;
        for (const char* name : { "tab_17", "comboBox_33", "comboBox_36", "comboBox_34", "lineEdit_3", "pushButton" })
            got += p.w<QWidget>(name)->isEnabled() ? '1' : '0';
        EXPECT_EQ(got, c.machineType);
        // Sub-pages whose refresher is not built never come alive, at any level.
        for (int tab = 0; tab < 28; ++tab) {
            const int f = kSubPageOfTab[tab];
            // Sub-page, sub-index and current tab are all set before the tick, because mpaintEvent
            // decides from them together whether to enable the shown tab.
            p.tab.setfirstindex(f);
            // The calibration pages: the switch's third page and the AC debug pages 2 and 3.
            const bool calibration = tab == 21 || tab == 22 || tab == 23;
            // Tabs 20 and 22 are shown on sub-index 2, tabs 21 and 23 on sub-index 3, and every
            // other tab on sub-index 1.
            p.tab.setsubindex(tab == 20 || tab == 22 ? 2 : (tab == 21 || tab == 23 ? 3 : 1));
            p.tab.setCurrentIndex(tab);
            p.tab.mpaintEvent();
            // The switch timing rows (tab 19) sit in the DC sub-page but have no entries.
            const bool built = f == 0 || f == 2 || f == 3 || f == 4 || (f == 5 && tab != 19) || f == 9
                || (f == 1 && c.level >= 3) || ((f == 6 || f == 7 || f == 8) && (!calibration || c.level >= 3));
            EXPECT_EQ(p.tab.widget(tab)->isEnabled(), built) << "tab " << tab;
        }
    }
}

// The machine-type page as the refresh fills it from the devices, at user level 3: model 6
// (two DC inputs, own DC/DC link), input 1 PV, input 2 lithium, inverter type 2, 60 Hz, 380 V,
// rack 3, working mode 1, soft start from AC, the Chinese standard.
struct ApplyPage : SettingsPage {
    // A level-3 page whose devices hold a full set of values that can be shown. Every choice has a
    // row in its box, so an apply with nothing changed writes the whole of kApplyOrder and names
    // nothing.
    ApplyPage()
        : SettingsPage(3)
    {
        RackInfoStuct row;
        std::memset(&row, 0, sizeof row);
        row.machineType = 6;
        row.typeOption = 1;
        row.stringCount = 2;
        rackInfoMap[6] = row;
        // set[25] matches the device's control word 7, so tests that type a different word can
        // tell a saved word apart from a shown one.
        set[25].value = 7;
        ac.config[{ 0, 126 }] = 7;
        ac.config[{ 0, 156 }] = 6;
        // Branch 1001 reads 1 and branch 1002 reads 0. These are rows of the DC input box, which
        // in English list lithium battery as row 0 and PV as row 1.
        dc.config[{ 1001, 35 }] = 1;
        dc.config[{ 1002, 35 }] = 0;
        ac.config[{ 0, 109 }] = 2;
        sts.config[{ 0, 43 }] = 1;
        ac.config[{ 0, 79 }] = 0;
        ac.config[{ 0, 99 }] = 3;
        ac.config[{ 0, 72 }] = 1;
        ac.config[{ 0, 110 }] = 1;
    }
    // Refreshes the page, applies it and answers its boxes; the texts of the boxes.
    QStringList apply()
    {
        // attach and show(1, 1) refresh the page from the devices. The writes are then cleared, so
        // order and tips hold only what the apply sends.
        attach();
        show(1, 1);
        clearWrites();
        Boxes boxes;
        slot("on_pushButton_clicked");
        return boxes.texts;
    }
};

// The message that ends every apply in these tests, after any box that names blank choices.
const char kPowerCycle[] = "该设置需机架下电重启生效,请将机架下电!";

// Every write of the apply, across the three devices, in the order made.
const std::vector<std::string> kApplyOrder = {
    "ac 0 156", "dc 0 53", "sts 0 58",            // machine type
    "dc 1001 35", "dc 1002 35",                   // DC input types
    "ac 0 109", "dc 0 22",                        // inverter type
    "ac 0 80", "sts 0 43",                        // rated frequency
    "ac 0 79", "sts 0 59",                        // rated voltage
    "ac 0 99", "dc 0 36", "sts 0 41",             // rack number
    "ac 0 72", "dc 0 34", "sts 0 42",             // working mode
    "ac 0 110", "dc 0 23",                        // soft start
    "ac 0 126", "dc 0 49",                        // control word 3
    "ac 0 71", "sts 0 48",                        // certification standard
};

// With every choice readable, the apply sends all twenty-three writes in kApplyOrder's order. Each
// device gets the value read at refresh, and the tips list holds one entry of 3 for each write.
TEST(Tab_set_machtype, ApplyAtLevelThreeWritesEveryChoiceInItsOrder)
{
    ApplyPage p;
    const QStringList boxes = p.apply();
    EXPECT_EQ(p.order, kApplyOrder);
    EXPECT_EQ(boxes, QStringList() << QString::fromUtf8(kPowerCycle));
    EXPECT_TRUE(p.dc.wrote(1001, 35, 1));
    EXPECT_TRUE(p.dc.wrote(1002, 35, 0));
    EXPECT_TRUE(p.ac.wrote(0, 109, 2));
    EXPECT_TRUE(p.dc.wrote(0, 22, 2));
    EXPECT_TRUE(p.sts.wrote(0, 43, 1));
    EXPECT_TRUE(p.ac.wrote(0, 99, 3));
    EXPECT_TRUE(p.ac.wrote(0, 72, 1));
    EXPECT_TRUE(p.dc.wrote(0, 34, 1));
    EXPECT_TRUE(p.sts.wrote(0, 42, 1));
    EXPECT_TRUE(p.dc.wrote(0, 23, 1));
    EXPECT_TRUE(p.ac.wrote(0, 126, 7));
    EXPECT_EQ(p.tips, std::vector<int>(kApplyOrder.size(), 3));
    EXPECT_EQ(set[22].value, 6);
    EXPECT_EQ(set[21].value, 1);
}

// A device value that has no row in its box (inverter type 12, working mode 9 and so on) refreshes
// to a blank choice. The apply then skips every write for that item only, and names it in a box
// before the closing message.
TEST(Tab_set_machtype, BlankChoiceWritesNothingForItselfAndIsNamed)
{
    struct Case {
        const char* name;
        std::function<void(ApplyPage&)> stored;   // device values without a row in their box
        std::vector<std::string> notWritten;
        const char* named;
    };
    const Case cases[] = {
        { "inverter type 12", [](ApplyPage& p) { p.ac.config[{ 0, 109 }] = 12; }, { "ac 0 109", "dc 0 22" },
            "逆变器类型" },
        { "working mode 9", [](ApplyPage& p) { p.ac.config[{ 0, 72 }] = 9; }, { "ac 0 72", "dc 0 34", "sts 0 42" },
            "工作模式" },
        { "rated frequency 2", [](ApplyPage& p) { p.sts.config[{ 0, 43 }] = 2; }, { "ac 0 80", "sts 0 43" },
            "额定频率等级" },
        { "rated voltage 5", [](ApplyPage& p) { p.ac.config[{ 0, 79 }] = 5; }, { "ac 0 79", "sts 0 59" },
            "额定电压等级" },
        { "rack 0", [](ApplyPage& p) { p.ac.config[{ 0, 99 }] = 0; }, { "ac 0 99", "dc 0 36", "sts 0 41" },
            "机架ID" },
        { "soft start 3", [](ApplyPage& p) { p.ac.config[{ 0, 110 }] = 3; }, { "ac 0 110", "dc 0 23" },
            "软启动方式" },
        { "input 2 type 7", [](ApplyPage& p) { p.dc.config[{ 1002, 35 }] = 7; }, { "dc 1002 35" },
            "直流2接入类型" },
        { "input 1 type 6", [](ApplyPage& p) { p.dc.config[{ 1001, 35 }] = 6; }, { "dc 1001 35" },
            "直流1接入类型" },
        { "standard 4", [](ApplyPage&) { set[53].value = 4; }, { "ac 0 71", "sts 0 48" }, "认证标准" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApplyPage p;
        set[21].value = 0;
        c.stored(p);
        const QStringList boxes = p.apply();
        std::vector<std::string> expected;
        for (const std::string& w : kApplyOrder)
            if (std::find(c.notWritten.begin(), c.notWritten.end(), w) == c.notWritten.end())
                expected.push_back(w);
        EXPECT_EQ(p.order, expected);
        ASSERT_EQ(boxes.size(), 2);
        EXPECT_EQ(boxes[0], QString::fromUtf8("以下选项未选择，未下发：\n") + QString::fromUtf8(c.named));
        EXPECT_EQ(boxes[1], QString::fromUtf8(kPowerCycle));
        // The page is ready for the next apply.
        EXPECT_TRUE(p.w<QPushButton>("pushButton")->isEnabled());
        // machTypeDirty ends at 0, and the button is enabled again, even when part of the apply
        // was skipped.
        EXPECT_EQ(p.tab.machTypeDirty, 0);
    }
}

// Model code 50 and inverter type 12 have no rows, and set[53] is 6, which acts like standard 4
// above. These three are then not written, and the cabinet description in set[21..24] and
// currentRackInfo keeps its earlier values instead of being read from a rack row.
TEST(Tab_set_machtype, BlankModelLeavesTheCabinetDescriptionAsItWas)
{
    ApplyPage p;
    p.ac.config[{ 0, 156 }] = 50;
    p.ac.config[{ 0, 109 }] = 12;
    set[22].value = 13;
    set[23].value = 3;
    set[24].value = 0;
    set[21].value = 0;
    set[53].value = 6;
    currentRackInfo.stringCount = 3;
    const QStringList boxes = p.apply();
    for (const char* w : { "ac 0 156", "dc 0 53", "sts 0 58", "ac 0 109", "dc 0 22", "ac 0 71", "sts 0 48" })
        EXPECT_EQ(std::count(p.order.begin(), p.order.end(), w), 0) << w;
    EXPECT_EQ(set[22].value, 13);
    EXPECT_EQ(set[23].value, 3);
    EXPECT_EQ(set[21].value, 0);
    EXPECT_EQ(set[53].value, 6);
    EXPECT_EQ(currentRackInfo.stringCount, 3);
    ASSERT_EQ(boxes.size(), 2);
    // Several blank choices are listed in one box, one per line, in the order model, inverter
    // type, standard.
    EXPECT_EQ(boxes[0], QString::fromUtf8("以下选项未选择，未下发：\n机型设置\n逆变器类型\n认证标准"));
    // The clamped control word is still saved, and the standard in force with it.
    p.ac.config[{ 0, 126 }] = 40000;
    p.apply();
    EXPECT_EQ(savedSetting(25).value, 32767);
    EXPECT_EQ(savedSetting(53).value, 6);
}

// Below level 3 the button is disabled. Even when the slot is invoked directly, nothing is written
// and set[22] keeps 13 instead of taking the device's model 6.
TEST(Tab_set_machtype, ApplyWritesNothingBelowLevelThree)
{
    for (int level : { 1, 2 }) {
        SettingsPage p(level);
        p.ac.config[{ 0, 156 }] = 6;
        set[22].value = 13;
        p.attach();
        p.show(1, 1);
        EXPECT_FALSE(p.w<QPushButton>("pushButton")->isEnabled());
        BoxAnswer ok(QMessageBox::Ok);
        p.slot("on_pushButton_clicked");
        EXPECT_TRUE(p.nothingWritten()) << level;
        EXPECT_EQ(set[22].value, 13) << level;
    }
}

// A top-level user picks 60 Hz and a control word without applying; then the level drops. The
// page must come up read-only, showing what the devices hold, and the apply must write nothing.
TEST(Tab_set_machtype, UnappliedChoicesDoNotOutliveTheLevelTheyWereMadeAt)
{
    struct Case {
        int level;
        bool otherSubPageBetween;
    };
    const Case cases[] = { { 1, false }, { 2, false }, { 1, true }, { 2, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + (c.otherSubPageBetween ? " after another sub-page" : ""));
        ApplyPage p;
        p.sts.config[{ 0, 43 }] = 0;
        p.ac.config[{ 0, 126 }] = 5;
        keyword_right = 4;
        p.attach();
        p.show(1, 1);
        p.w<QComboBox>("comboBox_36")->setCurrentIndex(1);
        // setCurrentIndex does not emit QComboBox::activated, so the slot that records the user's
        // choice is invoked separately, as a real tap would do.
        p.combo("on_comboBox_36_activated", 1);
        p.entry("on_lineEdit_3_selectionChanged", "99");
        ASSERT_EQ(p.w<QLineEdit>("lineEdit_3")->text(), "99");
        // A tick between the choice and the level drop must keep the choices, as the ASSERT below
        // checks; the ticks alone do not undo them.
        p.tab.mpaintEvent();
        ASSERT_EQ(p.w<QComboBox>("comboBox_36")->currentIndex(), 1);

        // The level drops without an apply. The sub-page is then shown again, either at once or
        // after sub-page 2, and must re-read the devices.
        keyword_right = c.level;
        if (c.otherSubPageBetween)
            p.show(2, 2);
        p.show(1, 1);
        EXPECT_FALSE(p.w<QWidget>("tab_17")->isEnabled());
        EXPECT_FALSE(p.w<QPushButton>("pushButton")->isEnabled());
        EXPECT_EQ(p.w<QComboBox>("comboBox_36")->currentIndex(), 0);
        EXPECT_EQ(p.w<QLineEdit>("lineEdit_3")->text(), "5");
        // The typed control word was never applied: the next apply must not send it.
        EXPECT_EQ(set[25].value, 7);
        Boxes boxes;
        p.slot("on_pushButton_clicked");
        EXPECT_TRUE(p.nothingWritten());
        // Ticks later the page is still read-only and true.
        p.tab.mpaintEvent();
        EXPECT_FALSE(p.w<QWidget>("tab_17")->isEnabled());
        EXPECT_EQ(p.w<QComboBox>("comboBox_36")->currentIndex(), 0);
    }
}

// The apply sends what the page shows at the press, and only that. A top-level user picks 50 Hz
// and input 2 PV and types control word 99 (the devices hold 60 Hz, lithium and 5, the settings
// 7); what becomes of them depends on what happens before and during the apply.
TEST(Tab_set_machtype, ApplySendsWhatThePageShowsAtThePress)
{
    // OtherSubPage and OtherUserAtLevelThree both drop the user's picks, so the device values are
    // sent. WordUnread keeps the picks, but the control word is blank and is named instead of
    // written. LogoutAtFirstAnswer keeps the picks and the typed 99 for the apply already running,
    // but leaves the page locked after it.
    enum Then { OtherSubPage, OtherUserAtLevelThree, WordUnread, LogoutAtFirstAnswer };
    struct Case {
        const char* name;
        Then then;
        const char* word;           // shown at the press
        int frequency, input2;      // rows shown at the press, and written
        float wordWritten;          // NAN: not written
        const char* named;          // null: nothing named
        bool enabledAfter;
    };
    // NaN marks "not written". The check uses std::isnan, because NaN never compares equal, even
    // to itself.
    const float none = std::nanf("");
    const Case cases[] = {
        { "same user after a change of sub-page", OtherSubPage, "5", 1, 0, 5, nullptr, true },
        { "another user at level 3", OtherUserAtLevelThree, "5", 1, 0, 5, nullptr, true },
        { "word unread", WordUnread, "", 0, 1, none, "控制参数字3", true },
        { "logout at the first write's answer", LogoutAtFirstAnswer, "99", 0, 1, 99, nullptr, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApplyPage p;
        p.ac.config[{ 0, 126 }] = 5;
        if (c.then == WordUnread)
            p.ac.config.erase({ 0, 126 });
        keyword_right = 4;
        p.attach();
        p.show(1, 1);
        // Row 0 of comboBox_36 and row 1 of comboBox_40 differ from what the devices hold (1 and
        // 0), so the writes show whether the picks or the device values were sent.
        p.w<QComboBox>("comboBox_36")->setCurrentIndex(0);
        p.combo("on_comboBox_36_activated", 0);
        p.w<QComboBox>("comboBox_40")->setCurrentIndex(1);
        p.combo("on_comboBox_40_activated", 1);
        if (c.then != WordUnread)
            p.entry("on_lineEdit_3_selectionChanged", "99");
        p.tab.mpaintEvent();

        switch (c.then) {
        case OtherSubPage:
            p.show(0, 0);
            p.show(1, 1);
            break;
        case OtherUserAtLevelThree:
            keyword_right = 0;
            // Dropping at level 0 and again at level 3 stands for one user logging out and another
            // logging in at the same level. The tick that follows refreshes the page from the
            // devices.
            p.tab.dropMachTypeChoices();
            keyword_right = 3;
            p.tab.dropMachTypeChoices();
            p.tab.mpaintEvent();
            break;
        default:
            break;
        }
        EXPECT_EQ(p.w<QLineEdit>("lineEdit_3")->text(), QString::fromUtf8(c.word));
        EXPECT_EQ(p.w<QComboBox>("comboBox_36")->currentIndex(), c.frequency);
        EXPECT_EQ(p.w<QComboBox>("comboBox_40")->currentIndex(), c.input2);

        // The logout comes while the first write waits for its answer, and ticks follow it.
        QTimer logout;
        int shownDuring = -2;
        if (c.then == LogoutAtFirstAnswer) {
            // Holding the AC device's writes pending for 20 polls gives the one-millisecond timer
            // a chance to fire while the apply waits. The timer can fire only if the apply runs
            // the event loop while it waits, which the ASSERT after the apply checks.
            p.ac.pendingPolls = 20;
            QObject::connect(&logout, &QTimer::timeout, [&]() {
                // The timer does nothing until the apply has recorded its first AC write, so the
                // logout lands after the writing has started.
                if (p.ac.writes.empty())
                    return;
                logout.stop();
                keyword_right = 0;
                // Two ticks after the drop. shownDuring records input 2's box; a value of 1 means
                // the ticks did not reset the page while the apply was using its choices.
                p.tab.dropMachTypeChoices();
                p.tab.mpaintEvent();
                p.tab.mpaintEvent();
                shownDuring = p.w<QComboBox>("comboBox_40")->currentIndex();
            });
            logout.start(1);
        }
        p.clearWrites();
        Boxes boxes;
        p.slot("on_pushButton_clicked");
        if (c.then == LogoutAtFirstAnswer) {
            ASSERT_EQ(keyword_right, 0) << "the logout came after the apply";
            EXPECT_EQ(shownDuring, 1) << "the tick left the page alone";
        }

        EXPECT_TRUE(p.sts.wrote(0, 43, float(c.frequency)));
        EXPECT_TRUE(p.ac.wrote(0, 80, float(c.frequency)));
        EXPECT_TRUE(p.dc.wrote(1002, 35, float(c.input2)));
        // Input 2's type is written exactly once, whichever path the picks took.
        EXPECT_EQ(std::count(p.order.begin(), p.order.end(), "dc 1002 35"), 1);
        if (std::isnan(c.wordWritten)) {
            EXPECT_EQ(std::count(p.order.begin(), p.order.end(), "ac 0 126"), 0);
            EXPECT_EQ(std::count(p.order.begin(), p.order.end(), "dc 0 49"), 0);
            EXPECT_EQ(set[25].value, 7);
        } else {
            EXPECT_TRUE(p.ac.wrote(0, 126, c.wordWritten));
            EXPECT_TRUE(p.dc.wrote(0, 49, c.wordWritten));
            EXPECT_EQ(std::count(p.order.begin(), p.order.end(), "ac 0 126"), 1);
            EXPECT_EQ(set[25].value, int(c.wordWritten));
        }
        QStringList expectedBoxes;
        if (c.named)
            expectedBoxes << QString::fromUtf8("以下选项未选择，未下发：\n") + QString::fromUtf8(c.named);
        expectedBoxes << QString::fromUtf8(kPowerCycle);
        EXPECT_EQ(boxes.texts, expectedBoxes);
        // After a logout during the apply, the page and its button stay disabled once the apply
        // ends. The button caption still goes back to the idle one.
        EXPECT_EQ(p.w<QWidget>("tab_17")->isEnabled(), c.enabledAfter);
        EXPECT_EQ(p.w<QPushButton>("pushButton")->isEnabled(), c.enabledAfter);
        EXPECT_EQ(p.w<QPushButton>("pushButton")->text(), QString::fromUtf8("应用"));
    }
}

// A setting whose read fails shows blank, so the apply names it and writes nothing for it rather
// than row 0.
TEST(Tab_set_machtype, UnreadSettingShowsBlankAndIsNotWritten)
{
    struct Case {
        const char* name;
        std::function<void(ApplyPage&)> unread;
        const char* box;
        std::vector<std::string> notWritten;
        const char* named;
    };
    const Case cases[] = {
        { "model", [](ApplyPage& p) { p.ac.config.erase({ 0, 156 }); }, "comboBox_33",
            { "ac 0 156", "dc 0 53", "sts 0 58" }, "机型设置" },
        { "inverter type", [](ApplyPage& p) { p.ac.config.erase({ 0, 109 }); }, "comboBox_35",
            { "ac 0 109", "dc 0 22" }, "逆变器类型" },
        { "rated frequency", [](ApplyPage& p) { p.sts.config.erase({ 0, 43 }); }, "comboBox_36",
            { "ac 0 80", "sts 0 43" }, "额定频率等级" },
        { "rated voltage", [](ApplyPage& p) { p.ac.config.erase({ 0, 79 }); }, "comboBox_50",
            { "ac 0 79", "sts 0 59" }, "额定电压等级" },
        { "working mode", [](ApplyPage& p) { p.ac.config.erase({ 0, 72 }); }, "comboBox_38",
            { "ac 0 72", "dc 0 34", "sts 0 42" }, "工作模式" },
        { "soft start", [](ApplyPage& p) { p.ac.config.erase({ 0, 110 }); }, "comboBox_39",
            { "ac 0 110", "dc 0 23" }, "软启动方式" },
        { "input 1 type", [](ApplyPage& p) { p.dc.config.erase({ 1001, 35 }); }, "comboBox_34",
            { "dc 1001 35" }, "直流1接入类型" },
        { "input 2 type", [](ApplyPage& p) { p.dc.config.erase({ 1002, 35 }); }, "comboBox_40",
            { "dc 1002 35" }, "直流2接入类型" },
        { "control word", [](ApplyPage& p) { p.ac.config.erase({ 0, 126 }); }, "lineEdit_3",
            { "ac 0 126", "dc 0 49" }, "控制参数字3" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApplyPage p;
        // Device values that would sit on row 0 if a failed read were taken for 0.
        p.ac.config[{ 0, 109 }] = 1;
        p.sts.config[{ 0, 43 }] = 1;
        p.ac.config[{ 0, 79 }] = 1;
        p.ac.config[{ 0, 72 }] = 1;
        p.dc.config[{ 1002, 35 }] = 1;
        set[21].value = 0;
        c.unread(p);
        p.attach();
        p.show(1, 1);
        if (QComboBox* box = p.w<QComboBox>(c.box)) {
            EXPECT_EQ(box->QComboBox::currentIndex(), -1);
            EXPECT_TRUE(box->currentText().isEmpty());
        } else {
            EXPECT_TRUE(p.w<QLineEdit>(c.box)->text().isEmpty());
        }
        const QStringList boxes = p.apply();
        for (const std::string& w : c.notWritten)
            EXPECT_EQ(std::count(p.order.begin(), p.order.end(), w), 0) << w;
        EXPECT_EQ(boxes.size(), 2);
        EXPECT_EQ(boxes.value(0), QString::fromUtf8("以下选项未选择，未下发：\n") + QString::fromUtf8(c.named));
    }
}

// The settings page in its frame, on the devices of ApplyPage (a model-6 cabinet with two DC
// inputs on its own DC/DC link, level 3), every branch set together (set[7] = 0), branch 1 shown
// on the DC and basic sub-pages, the machine-type sub-page chosen on the side list.
struct FramedApply {
    // ApplyPage supplies the devices and their values, and Form builds its own Tab_set inside the
    // frame; the frame's tab is the one these tests drive.
    ApplyPage p;
    Form form;
    Tab_set* tab = nullptr;
    interface_SysSet* sysset = nullptr;
    QListWidget* list = nullptr;

    FramedApply()
    {
        // The frame's login page starts at the customer level.
        keyword_right = 3;
        set[7].value = 0;
        form.resize(800, 480);
        form.show();
        tab = form.findChild<Tab_set*>();
        sysset = form.findChild<interface_SysSet*>();
        list = form.findChild<QListWidget*>();
        tab->setDeviceViews(&p.rtu, &p.tcp, &p.ac, &p.dc, &p.sts);
        // Both branch pointers are set to 1001, so the tests can check that an apply and any
        // writes during it leave them there.
        tab->dcModule = 1001;
        tab->basicDcModule = 1001;
        // Tool-bar page 4 is the settings page. Row 1 of the side list selects the machine-type
        // sub-page, and freshme refreshes it before the writes are cleared.
        form.slot_toolbar(4);
        list->setCurrentRow(1);
        form.freshme();
        p.clearWrites();
    }
    // Presses Apply; `during` runs from the event loop while the input-2 type write waits for its
    // result, as a tap would. False when it never ran.
    bool apply(std::function<void()> during)
    {
        bool ran = false;
        bool held = false;
        // The hook acts once, on the first write to input 2's type (DC 1002, index 35). It keeps
        // that write pending with a very large poll count, then queues `during` on the tab's
        // thread; a queued call runs only when the apply spins the event loop. The queued call
        // releases the write first and then runs `during`.
        p.dc.written = [this, during, &ran, &held](int module, int index) {
            if (held || module != 1002 || index != 35)
                return;
            held = true;
            p.dc.pendingPolls = 1000000;
            QMetaObject::invokeMethod(
                tab,
                [this, during, &ran]() {
                    p.dc.pendingPolls = 0;
                    ran = true;
                    during();
                },
                Qt::QueuedConnection);
        };
        Boxes boxes;
        QMetaObject::invokeMethod(tab, "on_pushButton_clicked");
        // The hook captures ran and held by reference, so it is cleared before they go out of
        // scope.
        p.dc.written = nullptr;
        return ran;
    }
    void entry(const char* slot, const char* text)
    {
        KeyPadTyper typer(text);
        QMetaObject::invokeMethod(tab, slot);
    }
    // No sub-page of the settings page, nor the side list, takes input.
    bool settingsTakeNoInput() const
    {
        for (int i = 0; i < tab->count(); ++i)
            if (tab->widget(i)->isEnabled())
                return false;
        return !list->isEnabled();
    }
};

// While the apply waits for a write, the user's choice of branches stands for every other writer:
// a write made meanwhile (were a tap to reach it) goes where the user chose, all branches,
// never to the branch the apply is writing; and nothing of the settings page takes a tap.
TEST(Tab_set_machtype, WritesDuringAnApplyGoWhereTheUserChose)
{
    struct Intruder {
        const char* name;
        std::function<void(FramedApply&)> act;
        std::vector<std::string> allowed;    // the writes it may make
        std::function<void()> check;         // after the apply, when it writes no device
    };
    // chosen makes an intruder that invokes a combo slot by name with a row; typed makes one that
    // enters text through a slot.
    auto chosen = [](const char* slot, int row) {
        return [slot, row](FramedApply& f) { QMetaObject::invokeMethod(f.tab, slot, Q_ARG(int, row)); };
    };
    auto typed = [](const char* slot, const char* text) {
        return [slot, text](FramedApply& f) { f.entry(slot, text); };
    };
    // Each intruder may write only to DC module 0, the address for all branches, since set[7] = 0.
    // It must never write to 1001 or 1002, the branches the apply is addressing.
    const Intruder intruders[] = {
        { "DC page control mode", chosen("on_comboBox_14_activated", 1), { "dc 0 26" }, nullptr },
        { "DC page input type", chosen("on_comboBox_15_activated", 3), { "dc 0 35" }, nullptr },
        { "DC page capacity", typed("on_lineEdit_77_selectionChanged", "100"),
            { "dc 0 41", "dc 0 24", "dc 0 44", "dc 0 43", "dc 0 38", "dc 0 33" }, nullptr },
        { "DC page current set-point", typed("on_lineEdit_22_selectionChanged", "10"), { "dc 0 1001" }, nullptr },
        { "basic page branch control mode", chosen("on_comboBox_17_activated", 1), { "dc 0 26" }, nullptr },
        { "basic page branch power set-point", typed("on_lineEdit_187_selectionChanged", "10"), { "dc 0 1000" },
            nullptr },
        // The energy page stays usable on its own tool-bar page: a branch schedule typed there
        // goes to every branch, as the user chose.
        { "branch schedule on the energy page",
            [](FramedApply&) {
                // Puts 100 into period 5 of the power schedule, for branch 2 as chosen by set[59].
                // The check afterwards expects the value in branches 1 and 2, in the slots PERIODS
                // × 1 + 5 and PERIODS × 2 + 5.
                set[59].value = 2;
                LocalDataTable::store(LocalDataTable::MODE_POWER, 2, 5, 100);
            },
            {},
            []() {
                EXPECT_EQ(localData[LocalDataTable::PERIODS * 1 + 5], 100);
                EXPECT_EQ(localData[LocalDataTable::PERIODS * 2 + 5], 100);
            } },
    };
    for (const Intruder& in : intruders) {
        SCOPED_TRACE(in.name);
        // localData is global and the energy-page check reads it, so it is zeroed before each
        // fixture is built.
        std::fill(localData, localData + LocalDataTable::WORDS, 0.0f);
        FramedApply f;
        std::vector<std::string> made;
        bool lockedDuring = false;
        // Inside the held write, the lock state is recorded first. The intruder then runs, and
        // only the writes it appends after `from` are collected into `made`.
        const bool ran = f.apply([&]() {
            lockedDuring = f.settingsTakeNoInput();
            const size_t from = f.p.order.size();
            in.act(f);
            made.assign(f.p.order.begin() + long(from), f.p.order.end());
        });
        ASSERT_TRUE(ran);
        for (const std::string& w : made)
            EXPECT_TRUE(std::find(in.allowed.begin(), in.allowed.end(), w) != in.allowed.end()) << "wrote " << w;
        if (in.check)
            in.check();
        // The settings page must have been locked while the write was held. The checks below show
        // that it is unlocked again afterwards and that the branch choice is unchanged.
        EXPECT_TRUE(lockedDuring);
        // The apply itself still addressed its two branches, and left the choice as it was.
        EXPECT_EQ(std::count(f.p.order.begin(), f.p.order.end(), "dc 1001 35"), 1);
        EXPECT_EQ(std::count(f.p.order.begin(), f.p.order.end(), "dc 1002 35"), 1);
        EXPECT_EQ(set[7].value, 0);
        EXPECT_EQ(f.tab->dcModule, 1001);
        EXPECT_EQ(f.tab->basicDcModule, 1001);
        EXPECT_TRUE(f.tab->isEnabled());
        EXPECT_TRUE(f.list->isEnabled());
        EXPECT_TRUE(f.tab->findChild<QWidget*>("tab_17")->isEnabled());
    }
}

// Coming back to the settings page through the tool bar during an apply chooses the side list's
// first row again: the apply keeps its sub-page, greyed, with the list, until it ends; the
// list's choice follows then. Another tool-bar page keeps its side list meanwhile.
TEST(Tab_set_machtype, ToolBarReEntryDuringAnApplyKeepsItsSubPageGreyed)
{
    FramedApply f;
    bool energyListUsable = false;
    bool lockedAfterReEntry = false;
    int subPageDuring = -1;
    int tabDuring = -1;
    QString button;
    ASSERT_TRUE(f.apply([&]() {
        // During the held write the user visits tool-bar page 7, whose side list must stay usable.
        // The user then returns to page 4 and refreshes, which would normally select the side
        // list's first row.
        f.form.slot_toolbar(7);
        energyListUsable = f.list->isEnabled();
        f.form.slot_toolbar(4);
        f.form.freshme();
        lockedAfterReEntry = f.settingsTakeNoInput();
        subPageDuring = f.sysset->shownSubPage();
        tabDuring = f.tab->currentIndex();
        button = f.tab->findChild<QPushButton*>("pushButton")->text();
    }));
    EXPECT_TRUE(energyListUsable);
    EXPECT_TRUE(lockedAfterReEntry);
    // While the apply runs, it keeps sub-page 1 and tab 1 showing, with the applying caption on
    // the button.
    EXPECT_EQ(subPageDuring, 1);
    EXPECT_EQ(tabDuring, 1);
    EXPECT_EQ(button, QString::fromUtf8("配置中.."));

    EXPECT_TRUE(f.tab->isEnabled());
    EXPECT_TRUE(f.list->isEnabled());
    // Once the apply ends, the first-row choice made during it takes effect: list row 0, sub-page
    // 0, tab 0.
    EXPECT_EQ(f.list->currentRow(), 0);
    EXPECT_EQ(f.sysset->shownSubPage(), 0);
    EXPECT_EQ(f.tab->currentIndex(), 0);
}

// What a push button's caption needs beyond the room the button gives it, line by line; empty
// when it fits.
QString captionOverflow(QPushButton* b)
{
    // The room is the style's content rectangle for this button. Width is the widest line of the
    // caption split on '\n', and height is the number of lines times the font height. Both must
    // fit; otherwise the text reports the caption, its needs and the room.
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    const QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
    const QStringList lines = b->text().split('\n');
    int wide = 0;
    for (const QString& line : lines)
        wide = qMax(wide, b->fontMetrics().horizontalAdvance(line));
    const int high = lines.size() * b->fontMetrics().height();
    if (wide <= room.width() && high <= room.height())
        return QString();
    return QString("\"%1\" needs %2 x %3 px, has %4 x %5")
        .arg(b->text())
        .arg(wide)
        .arg(high)
        .arg(room.width())
        .arg(room.height());
}

namespace {
// The panel's fonts and its English translation, for the scope of a test.
struct InEnglish {
    // Installs the panel fonts and loads abc.qm from the executable's directory. loaded records
    // whether the load succeeded, and the tests ASSERT on it. The translator is installed even
    // when the load fails, and the destructor removes it.
    QTranslator english;
    bool loaded;
    InEnglish()
    {
        PanelFonts::install();
        loaded = english.load(QCoreApplication::applicationDirPath() + "/abc.qm");
        QCoreApplication::installTranslator(&english);
    }
    ~InEnglish() { QCoreApplication::removeTranslator(&english); }
};
}

TEST(Tab_set_machtype, ApplyingCaptionFitsItsButtonInEnglish)
{
    InEnglish english;
    ASSERT_TRUE(english.loaded);
    {
        ApplyPage p;
        p.tab.resize(796, 435);
        p.tab.show();
        QString during, overflow;
        // The caption and its overflow are read at the first sendcommond, while the apply is still
        // running; later emissions return early. simplified() folds a caption wrapped onto two
        // lines into one line for the comparison.
        QObject::connect(&p.tab, &Tab_set::sendcommond, [&p, &during, &overflow](int) {
            QPushButton* button = p.w<QPushButton>("pushButton");
            if (!during.isEmpty())
                return;
            during = button->text();
            overflow = captionOverflow(button);
            saveArtifact(&p.tab, "machtype-applying-en.png");
        });
        p.apply();
        EXPECT_EQ(during.simplified(), "Applying settings...");
        EXPECT_TRUE(overflow.isEmpty()) << qPrintable(overflow);
    }
}

// In English the DC input types read as whole words, and each fits the box of every DC input.
TEST(Tab_set_machtype, DcInputTypesReadWholeAndFitTheirBoxesInEnglish)
{
    InEnglish english;
    ASSERT_TRUE(english.loaded);
    {
        RuntimeTree tree;
        Tab_set tab;
        tab.resize(796, 435);
        tab.show();
        // The English entries in their row order, joined with " | ". Row 1 is PV and row 4 is
        // lead-acid, the rows other tests pick.
        const std::string types = "Lithium battery | PV | Super Cap. | DC Source | Lead-acid battery | Reserved";
        for (const char* name : { "comboBox_34", "comboBox_40", "comboBox_41", "comboBox_42", "comboBox_43",
                 "comboBox_44", "comboBox_45", "comboBox_46" }) {
            QComboBox* box = tab.findChild<QComboBox*>(name);
            ASSERT_TRUE(box) << name;
            // ensurePolished applies the style and font before the edit field and text widths are
            // measured.
            box->ensurePolished();
            QStyleOptionComboBox opt;
            opt.initFrom(box);
            const int room =
                box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box).width();
            QStringList entries;
            for (int i = 0; i < box->count(); ++i) {
                entries << box->itemText(i);
                EXPECT_LE(box->fontMetrics().horizontalAdvance(box->itemText(i)), room)
                    << name << ": \"" << qPrintable(box->itemText(i)) << "\"";
            }
            EXPECT_EQ(entries.join(" | ").toStdString(), types) << name;
        }
        saveArtifact(&tab, "machtype-dc-input-en.png");
    }
}

// set24 chooses where the refresh reads the input types: the AC device at index 104 when it is 1,
// the DC device at index 35 otherwise. Models 6 and 13 keep their code as the row, 100 shows as
// row 33 and 101 as row 34. Each model shows its own number of extra inputs.
TEST(Tab_set_machtype, RefreshShowsTheDevicesValues)
{
    struct ValueCase {
        const char* name;
        int set24;
        float model;
        int modelRow;
        int inputs;   // DC inputs shown besides the first
    };
    const ValueCase cases[] = {
        { "own dc link", 0, 6, 6, 1 },
        { "via ac/dc", 1, 13, 13, 2 },
        { "ageing series 1", 0, 100, 33, 0 },
        { "ageing series 2", 1, 101, 34, 3 },
    };
    for (const ValueCase& c : cases) {
        SettingsPage p;
        set[24].value = c.set24;
        set[53].value = 2;
        p.ac.config[{ 0, 156 }] = c.model;
        // The cast gives both branches of the conditional the type FakeDevice&, so one reference
        // can hold either device.
        FakeDevice& dcSide = c.set24 == 1 ? static_cast<FakeDevice&>(p.ac) : p.dc;
        const int typeIndex = c.set24 == 1 ? 104 : 35;
        // Branch 1001 + b holds type b + 1. The refresh shows input b + 1 on row b + 1, so box i,
        // which is input i + 2, is expected on row i + 2.
        for (int b = 0; b < 4; ++b)
            dcSide.config[{ 1001 + b, typeIndex }] = float(b + 1);
        p.ac.config[{ 0, 109 }] = 4;
        p.sts.config[{ 0, 43 }] = 1;
        p.ac.config[{ 0, 79 }] = 1;
        p.ac.config[{ 0, 99 }] = 3;
        p.ac.config[{ 0, 72 }] = 2;
        p.ac.config[{ 0, 110 }] = 1;
        p.ac.config[{ 0, 126 }] = -5;
        p.attach();
        p.show(1, 1);
        QComboBox* model = p.w<QComboBox>("comboBox_33");
        // QComboBox::currentIndex is called on the base class to get the QComboBox row, not
        // MachTypeCombo's own index, which works in model codes.
        EXPECT_EQ(model->QComboBox::currentIndex(), c.modelRow) << c.name;
        EXPECT_EQ(MACH_TYPE[0], int(c.model)) << c.name;
        EXPECT_EQ(p.w<QComboBox>("comboBox_34")->currentIndex(), 1) << c.name;
        const char* inputs[] = { "comboBox_40", "comboBox_41", "comboBox_42" };
        for (int i = 0; i < 3; ++i) {
            QComboBox* box = p.w<QComboBox>(inputs[i]);
            EXPECT_EQ(!box->isHidden(), i < c.inputs) << c.name << " " << i;
            if (i < c.inputs) {
                EXPECT_EQ(box->currentIndex(), i + 2) << c.name << " " << i;
            }
        }
        EXPECT_EQ(p.w<QComboBox>("comboBox_35")->currentIndex(), 4) << c.name;
        EXPECT_EQ(p.w<QComboBox>("comboBox_36")->currentIndex(), 1) << c.name;
        EXPECT_EQ(p.w<QComboBox>("comboBox_50")->currentIndex(), 1) << c.name;
        // The device's rack number 3 shows on row 2, one less, the reverse of the apply's row + 1.
        EXPECT_EQ(p.w<QComboBox>("comboBox_37")->currentIndex(), 2) << c.name;
        EXPECT_EQ(p.w<QComboBox>("comboBox_38")->currentIndex(), 2) << c.name;
        EXPECT_EQ(p.w<QComboBox>("comboBox_39")->currentIndex(), 1) << c.name;
        EXPECT_EQ(p.w<QLineEdit>("lineEdit_3")->text(), "-5") << c.name;
        // The standard box shows set[53], not a device value.
        EXPECT_EQ(p.w<QComboBox>("comboBox_51")->currentIndex(), 2) << c.name;
        EXPECT_TRUE(p.nothingWritten()) << c.name;
    }
}

TEST(Tab_set_machtype, ChoicesSurviveTheRefreshUntilAnotherSubPageIsShown)
{
    SettingsPage p;
    p.ac.config[{ 0, 156 }] = 0;
    p.ac.config[{ 0, 109 }] = 1;
    p.attach();
    p.show(1, 1);
    QComboBox* inverter = p.w<QComboBox>("comboBox_35");
    inverter->setCurrentIndex(4);
    // The activated slots store the picks in MACH_TYPE. Inverter row 4 becomes MACH_TYPE[2] = 4,
    // and model row 34 becomes MACH_TYPE[0] = 101, which also shows three more inputs, so
    // comboBox_42 is visible.
    p.combo("on_comboBox_35_activated", 4);
    EXPECT_EQ(MACH_TYPE[2], 4);
    p.w<QComboBox>("comboBox_33")->QComboBox::setCurrentIndex(34);
    p.combo("on_comboBox_33_activated", 34);
    EXPECT_EQ(MACH_TYPE[0], 101);
    p.w<QComboBox>("comboBox_51")->setCurrentIndex(3);
    p.combo("on_comboBox_51_activated", 3);
    p.tab.mpaintEvent();
    p.tab.mpaintEvent();
    EXPECT_EQ(inverter->currentIndex(), 4);
    EXPECT_EQ(p.w<QComboBox>("comboBox_33")->QComboBox::currentIndex(), 34);
    EXPECT_FALSE(p.w<QComboBox>("comboBox_42")->isHidden());
    EXPECT_EQ(p.w<QComboBox>("comboBox_51")->currentIndex(), 3);
    EXPECT_TRUE(p.nothingWritten());

    // Showing another sub-page and then this one again drops the picks and re-reads the devices:
    // inverter type 1, model row 0, and the extra input boxes hidden.
    p.show(2, 2);
    p.show(1, 1);
    EXPECT_EQ(inverter->currentIndex(), 1);
    EXPECT_EQ(p.w<QComboBox>("comboBox_33")->QComboBox::currentIndex(), 0);
    EXPECT_TRUE(p.w<QComboBox>("comboBox_40")->isHidden());
}

TEST(Tab_set_machtype, DcInputSelectorsByModel)
{
    struct ModelCase {
        int code;
        int more;
        const char* caption;
    };
    // Each case is the model code, the number of extra input boxes shown and the caption of input
    // 1. Models with no extra inputs (0 and 100) keep the unnumbered caption.
    const ModelCase cases[] = {
        { 0, 0, "直流接入类型" }, { 6, 1, "直流1接入类型" }, { 13, 2, "直流1接入类型" }, { 31, 3, "直流1接入类型" },
        { 101, 3, "直流1接入类型" }, { 100, 0, "直流接入类型" },
    };
    for (const ModelCase& c : cases) {
        SettingsPage p;
        p.attach();
        // MACH_TYPE[0] is set directly, so showDcInType decides from the model code alone, with no
        // refresh.
        MACH_TYPE[0] = c.code;
        p.tab.showDcInType();
        EXPECT_EQ(p.w<QLabel>("label_263")->text(), QString::fromUtf8(c.caption)) << c.code;
        // All seven extra inputs have a label and a box. Label i reads input number i + 2, and
        // exactly the first `more` of them are shown.
        for (int i = 0; i < 7; ++i) {
            const QString label = QString("label_%1").arg(312 + i);
            const QString box = QString("comboBox_%1").arg(40 + i);
            ASSERT_NE(p.tab.findChild<QLabel*>(label), nullptr) << label.toStdString();
            EXPECT_EQ(p.tab.findChild<QLabel*>(label)->text(), QString::fromUtf8("直流%1接入类型：").arg(i + 2));
            EXPECT_EQ(!p.tab.findChild<QLabel*>(label)->isHidden(), i < c.more) << c.code << " " << i;
            EXPECT_EQ(!p.tab.findChild<QComboBox*>(box)->isHidden(), i < c.more) << c.code << " " << i;
        }
    }
    // A rack that drives its DC side through the AC/DC library puts input 1 back to lithium;
    // only level 4 and above may change input 1.
    for (int level : { 3, 4 }) {
        SettingsPage p(level);
        // With dcViaAcDc set, showDcInType puts input 1 back on row 0 at either level. isEnabledTo
        // stops at tab_17, so only level 4 and above enables the box itself.
        currentRackInfo.dcViaAcDc = 1;
        p.w<QComboBox>("comboBox_34")->setCurrentIndex(3);
        p.tab.showDcInType();
        EXPECT_EQ(p.w<QComboBox>("comboBox_34")->currentIndex(), 0);
        EXPECT_EQ(p.w<QComboBox>("comboBox_34")->isEnabledTo(p.w<QWidget>("tab_17")), level >= 4);
    }
}

TEST(Tab_set_machtype, ControlWordEntryKeepsOnlyNumbers)
{
    struct WordCase {
        const char* typed;
        int stored;
    };
    // A typed "." and a cancelled entry (nullptr) both keep 12. Out-of-range words are clamped as
    // in the apply, and -7 is kept.
    const WordCase cases[] = { { ".", 12 }, { nullptr, 12 }, { "40000", 32767 }, { "-40000", -32768 }, { "-7", -7 } };
    for (const WordCase& c : cases) {
        SettingsPage p;
        set[25].value = 12;
        MACH_TYPE[7] = 12;
        p.attach();
        p.w<QLineEdit>("lineEdit_3")->setText("12");
        p.entry("on_lineEdit_3_selectionChanged", c.typed);
        // The page counts as changed after every entry, including a cancelled one or one that was
        // rejected.
        EXPECT_EQ(p.tab.machTypeDirty, 1);
        EXPECT_EQ(p.w<QLineEdit>("lineEdit_3")->text(), QString::number(c.stored)) << (c.typed ? c.typed : "cancel");
        // MACH_TYPE[7] follows the shown word, while set[25] keeps the word in force.
        EXPECT_EQ(MACH_TYPE[7], c.stored);
        // Only an apply makes it the control word in force.
        EXPECT_EQ(set[25].value, 12);
        EXPECT_TRUE(p.nothingWritten());
    }
}

TEST(Tab_set_machtype, LeadAcidDefaultsNeedBothRatings)
{
    struct RatingCase {
        const char* name;
        int set24;
        bool capacity, cells;
        float capacityValue, cellValue;
    };
    // The defaults need a readable capacity above 0 and a readable cell count above 0. Each case
    // breaks one of these, on either the DC side (indices 41 and 42) or the AC side (117 and 118).
    const RatingCase cases[] = {
        { "capacity unreadable", 0, false, true, 0, 24 },
        { "cells unreadable", 1, true, false, 100, 0 },
        { "capacity 0", 1, true, true, 0, 24 },
        { "no cells", 0, true, true, 100, 0 },
    };
    for (const RatingCase& c : cases) {
        SettingsPage p;
        set[24].value = c.set24;
        set[7].value = 0;
        FakeDevice& d = c.set24 == 1 ? static_cast<FakeDevice&>(p.ac) : p.dc;
        const int capIndex = c.set24 == 1 ? 117 : 41;
        if (c.capacity)
            d.config[{ 1002, capIndex }] = c.capacityValue;
        if (c.cells)
            d.config[{ 1002, capIndex + 1 }] = c.cellValue;
        p.attach();
        p.tab.dcModule = 1005;
        p.tab.setParmToDefault(1002);
        // With a rating missing, nothing is written, and set[7] and dcModule keep their values,
        // just as after a full default write.
        EXPECT_TRUE(p.nothingWritten()) << c.name;
        EXPECT_EQ(set[7].value, 0) << c.name;
        EXPECT_EQ(p.tab.dcModule, 1005) << c.name;
    }
}

} // namespace
