/*
 * Tests the energy page. Each test builds a RuntimeTree before the page, because the page reads
 * its files when it is built: the converter's parameter file, the option record log/partdata.dat
 * (840 bytes of little-endian 32-bit words) and the monitor settings in set[] saved by
 * savemonitorset. setDeviceData creates the page's EnergyThread and starts it only when a
 * converter is given. Keypad entries are clamped, shown and saved. The strategy combo asks the
 * frame for rows through sinal_hidesome. Tests that raise the global keyword_right put it back to
 * 0, since every test shares it.
 */
#include "interface_energy.h"
#include "globalvar.h"
#include "keypadtyper.h"
#include "racktable.h"
#include "widgettest.h"
#include "energythread.h"
#include "modbusacdcdata.h"
#include "modbusrtudevice.h"
#include "modbusstsdata.h"
#include "modbustcpdevice.h"
#include "monitorset.h"
#include "paintrecorder.h"
#include "rtuline.h"
#include "runtimetree.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QThread>
#include <unistd.h>
#include <cstring>
#include <stdio.h>
#include <string>

namespace {

// The option record with the given insulation monitors enabled (words 42 + m).
std::string optionRecord(std::initializer_list<int> monitors)
{
    // 840 bytes make 210 words, and monitor m sets the low byte of word 42 + m; for example { 1, 3
    // } sets bytes 172 and 180.
    std::string record(840, '\0');
    for (int m : monitors)
        record[4 * (42 + m)] = 1;
    return record;
}

// The converter's anti-backflow enable (parameter 280) in its parameter file.
void antiBackflowInParamFile(RuntimeTree& tree, int on)
{
    // The parameter file holds 16-byte records, so parameter 280 starts at byte 4480; the edited
    // copy is written as conf/param_0.ini.
    std::string param = tree.readFile("conf/default/param.ini");
    char line[17];
    // This gives 15 characters, "0280/" and ten digits of on * 1000; on = 1 gives
    // "0280/0000001000".
    snprintf(line, sizeof line, "0280/%010d", on * 1000);
    // Only the first 15 bytes of the record are replaced; its sixteenth byte stays as it is.
    param.replace(280 * 16, 15, line);
    tree.writeFile("conf/param_0.ini", param);
}

} // namespace

TEST(interface_Energy, WithoutTheConverterTheThreadIsNotStarted)
{
    RuntimeTree tree{ true };
    set[42].value = 1;
    interface_Energy page;
    ASSERT_NE(page.findChild<EnergyThread*>(), nullptr);
    EXPECT_FALSE(page.findChild<EnergyThread*>()->isRunning());
    // All five devices are null, so the thread stays stopped and set[42] keeps the 1 set above.
    page.setDeviceData(nullptr, nullptr, nullptr, nullptr, nullptr);
    EnergyThread* t = page.findChild<EnergyThread*>();
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->isRunning());
    EXPECT_EQ(set[42].value, 1);
}

TEST(interface_Energy, StartsTheThreadOnceWithTheConvertersAntiBackflowAndTheMonitorEnables)
{
    RuntimeTree tree{ true };
    antiBackflowInParamFile(tree, 1);
    tree.writeFile("log/partdata.dat", optionRecord({ 1, 3 }));
    RtuLine line;
    // The line answers on the tree's dev/ttySAC1, so the converter at address 13 can read
    // parameter 280 through it; open() must return 0.
    ASSERT_TRUE(line.open(tree.path("dev/ttySAC1")));
    line.start();
    ModbusAcDcData ac(13, const_cast<char*>("/dev/ttySAC1"), const_cast<char*>("19200,n,8,1"), 300, 0);
    ASSERT_EQ(ac.open(), 0);
    ModbusSTSData sts(1, "/dev/ttySAC2", "19200,n,8,1", 800, 0);
    sts.open();
    modbus::ModbusrtuDevice rtu(nullptr, nullptr, nullptr, "/dev/ttySAC3", 19200, 1, 1, 0, 0);
    modbus::ModbustcpDevice tcp(nullptr, nullptr, nullptr, 502, 1, 0, 0);
    readmonitorset();
    // Cleared first, so the 1 checked after setDeviceData can only come from the converter's
    // parameter.
    set[42].value = 0;
    {
        interface_Energy page;
        page.setDeviceData(&ac, nullptr, &sts, &rtu, &tcp);
        EnergyThread* t = page.findChild<EnergyThread*>();
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->isRunning());
        EXPECT_EQ(set[42].value, 1);
        EXPECT_EQ(t->insulationEnable[1], 1);
        EXPECT_EQ(t->insulationEnable[3], 1);
        EXPECT_EQ(t->insulationEnable[0], 0);
        // A second call must not add a thread: the page still has exactly one.
        page.setDeviceData(&ac, nullptr, &sts, &rtu, &tcp);
        EXPECT_EQ(page.findChildren<EnergyThread*>().size(), 1);

        // The thread's start publishes the enables to the slaves.
        float v = 0;
        // The thread publishes on its own schedule, so this polls for up to about 2000 ms until
        // register 404 reads back (getAnalog returns 0 when it does). In the checks below,
        // register 401 + m carries monitor m's enable.
        for (int i = 0; i < 2000 && tcp.getAnalog(0, 404, &v) != 0; ++i)
            QThread::msleep(1);
        EXPECT_EQ(v, 1.0f);
        EXPECT_EQ(rtu.getStatus(0, 402), 1);
        EXPECT_EQ(rtu.getStatus(0, 401), 0);
    }   // the page stops its thread
    // Clearing set[42] and reading the settings again shows the page saved the value before it was
    // destroyed.
    set[42].value = 0;
    readmonitorset();
    EXPECT_EQ(set[42].value, 1);   // saved
}

// With no meter fitted the switch device reports none, and the options tab shows zeros for both
// meters, not readings of a meter that is not there.
TEST(interface_Energy, MeterValuesShowZeroWithNoMeterFitted)
{
    RuntimeTree tree{ true };
    ModbusSTSData sts(1, "/dev/ttySAC2", "19200,n,8,1", 800, 0);
    sts.open();
    interface_Energy page;
    page.setDeviceData(nullptr, nullptr, &sts, nullptr, nullptr);
    page.change_sub_interface(5);
    EnergyThread* t = page.findChild<EnergyThread*>();
    ASSERT_NE(t, nullptr);
    // A single direct call on the test's own thread fills the meter data the tab reads, with no
    // thread running.
    t->dealwithDb();
    QComboBox* kind = page.findChild<QComboBox*>("comboBox_DB");
    const char* const zeros[7] = { "0.000", "0.000", "0.000", "0.0000", "0.0000", "0.0000", "0.000000" };
    for (int meter : { 0, 1 }) {
        kind->setCurrentIndex(meter);
        // setCurrentIndex alone does not emit activated, and the page reacts to activated, so each
        // test emits it by hand.
        emit kind->activated(meter);
        PaintRecorder shown;
        shown.record(page.findChild<QWidget*>("tab_5"));
        // Rows are read at x = 250, y = 130 + 35 r; row 6, the six-decimal value, is at y = 340.
        for (int r = 0; r < 7; ++r)
            EXPECT_EQ(shown.textAt(250, 130 + 35 * r), zeros[r]) << "meter " << meter << " row " << r;
    }
}

TEST(interface_Energy, AShortOptionRecordEnablesNoMonitor)
{
    RuntimeTree tree{ true };
    // Every byte is 1, but 100 bytes stop short of word 42 at byte 168, so no monitor is enabled.
    tree.writeFile("log/partdata.dat", std::string(100, '\1'));
    interface_Energy page;
    page.setDeviceData(nullptr, nullptr, nullptr, nullptr, nullptr);
    EnergyThread* t = page.findChild<EnergyThread*>();
    ASSERT_NE(t, nullptr);
    for (int m = 0; m < EnergyThread::MONITORS; ++m)
        EXPECT_EQ(t->insulationEnable[m], 0) << m;
}

// ---- the page's controls ----

namespace {

QLineEdit* edit(QWidget& page, const char* name)
{
    return page.findChild<QLineEdit*>(name);
}

// The option record's words as stored in the file.
int32_t fileWord(RuntimeTree& tree, int word)
{
    // The file is read again on every call, so each check sees the page's latest write.
    const std::string bytes = tree.readFile("log/partdata.dat");
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data()) + 4 * word;
    // Bytes are little-endian; 00 4B 00 00 gives 19200.
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

struct EntryCase {
    const char* field;
    int slot;
    const char* typed;   // null: the keypad is cancelled
    int stored;
    const char* shown;
};

// A row's name: the field without its "lineEdit_" and what is typed ("cancelled" for none), e.g.
// NLP_minus3 or NLP_12_7; a listing prints the same, not the row's bytes (pointers change at every run).
std::string entryName(const EntryCase& c)
{
    // Test names may only hold letters, digits and underscores, so 9 characters are cut and '-'
    // and '.' are spelled out.
    std::string name = std::string(c.field).substr(strlen("lineEdit_")) + "_";
    if (!c.typed)
        return name + "cancelled";
    for (const char* t = c.typed; *t; ++t)
        name += *t == '-' ? std::string("minus") : *t == '.' ? std::string("_") : std::string(1, *t);
    return name;
}

void PrintTo(const EntryCase& c, std::ostream* os) { *os << entryName(c); }

// NLP (slot 43) is clamped to 0..50 and truncated, and a cancelled keypad keeps 7. NLR (44) caps
// at 10. YOUJI_2 (58) stays within 40..99. YOUJI (49) is capped at 150 by rack row 2 and shown
// with " kW".
const EntryCase kEntryCases[] = {
    { "lineEdit_NLP", 43, "20", 20, "20" },
    { "lineEdit_NLP", 43, "75", 50, "50" },
    { "lineEdit_NLP", 43, "-3", 0, "0" },
    { "lineEdit_NLP", 43, "12.7", 12, "12" },
    { "lineEdit_NLP", 43, nullptr, 7, "7" },
    { "lineEdit_NLR", 44, "12", 10, "10" },
    { "lineEdit_YOUJI_2", 58, "85", 85, "85" },
    { "lineEdit_YOUJI_2", 58, "30", 40, "40" },
    { "lineEdit_YOUJI_2", 58, "120", 99, "99" },
    { "lineEdit_YOUJI", 49, "900", 150, "150 kW" },   // rack row 2: 150 kW
    { "lineEdit_YOUJI", 49, "-5", 0, "0 kW" },
};

class EnergyEntry : public ::testing::TestWithParam<EntryCase> {};

} // namespace

TEST_P(EnergyEntry, StoresTheClampedValueAndSavesIt)
{
    const EntryCase& c = GetParam();
    RuntimeTree tree{ true };
    readmonitorset();
    // The slot and the field both start at 7, so a cancelled entry has a known value to keep.
    set[c.slot].value = 7;
    savemonitorset();
    // Rack row 2 sets the 150 kW cap on YOUJI.
    currentRackInfo.seq = 2;
    interface_Energy page;
    edit(page, c.field)->setText("7");
    {
        // The typer answers the keypad that the touch opens, and shown counts the keypads opened,
        // which must be one.
        KeyPadTyper typer(c.typed);
        touch(edit(page, c.field));
        EXPECT_EQ(typer.shown, 1);
    }
    EXPECT_EQ(set[c.slot].value, c.stored);
    EXPECT_EQ(edit(page, c.field)->text().toStdString(), c.shown);
    // The slot is set to -1 so that only the saved file can put the stored value back.
    set[c.slot].value = -1;
    readmonitorset();
    EXPECT_EQ(set[c.slot].value, c.stored);   // saved
}

INSTANTIATE_TEST_SUITE_P(Table, EnergyEntry, ::testing::ValuesIn(kEntryCases),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return entryName(info.param); });

TEST(interface_Energy, StrategyChoiceStoresItAndAsksTheFrameForItsRows)
{
    RuntimeTree tree{ true };
    readmonitorset();
    // Choosing index 1 clears set[56]. set[58] = 66 must appear in lineEdit_YOUJI_2.
    set[59].value = 0;
    set[56].value = 2;
    set[58].value = 66;
    set[42].value = 1;
    interface_Energy page;
    QList<int> spy;
    // The spy records each sinal_hidesome argument; every choice must emit one, carrying its
    // index.
    QObject::connect(&page, &interface_Energy::sinal_hidesome, [&spy](int t) { spy.append(t); });
    QComboBox* combo = page.findChild<QComboBox*>("comboBox_Manage");
    QWidget* pv = page.findChild<QWidget*>("widget_pv");
    page.change_sub_interface(1);
    // The page is shown so that isVisible on its children can come out true.
    page.show();

    combo->setCurrentIndex(1);
    emit combo->activated(1);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst(), 1);
    EXPECT_EQ(set[59].value, 1);
    EXPECT_EQ(set[56].value, 0);
    EXPECT_TRUE(pv->isVisible());
    EXPECT_EQ(edit(page, "lineEdit_YOUJI_2")->text(), "66");
    EXPECT_EQ(set[42].value, 1);

    // The DC schedule switches the anti-backflow hold off.
    combo->setCurrentIndex(2);
    emit combo->activated(2);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst(), 2);
    EXPECT_EQ(set[59].value, 2);
    EXPECT_EQ(set[42].value, 0);
    EXPECT_FALSE(page.findChild<QCheckBox*>("checkBox_NL")->isChecked());
    EXPECT_FALSE(pv->isVisible());

    combo->setCurrentIndex(0);
    emit combo->activated(0);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst(), 0);
    EXPECT_EQ(set[59].value, 0);

    // Reading the settings again shows that all three slots were saved.
    readmonitorset();
    EXPECT_EQ(set[59].value, 0);
    EXPECT_EQ(set[42].value, 0);
    EXPECT_EQ(set[56].value, 0);
}

TEST(interface_Energy, TheDcScheduleSwitchesTheConvertersAntiBackflowOff)
{
    RuntimeTree tree{ true };
    antiBackflowInParamFile(tree, 1);
    RtuLine line;
    ASSERT_TRUE(line.open(tree.path("dev/ttySAC1")));
    line.start();
    ModbusAcDcData ac(13, const_cast<char*>("/dev/ttySAC1"), const_cast<char*>("19200,n,8,1"), 300, 0);
    ASSERT_EQ(ac.open(), 0);
    readmonitorset();
    set[59].value = 0;
    interface_Energy page;
    page.setDeviceData(&ac, nullptr, nullptr, nullptr, nullptr);
    // setDeviceData reads parameter 280 as 1, which sets set[42] before the schedule choice clears
    // it.
    ASSERT_EQ(set[42].value, 1);
    QComboBox* combo = page.findChild<QComboBox*>("comboBox_Manage");
    combo->setCurrentIndex(2);
    emit combo->activated(2);
    EXPECT_EQ(set[42].value, 0);
    float v = -1;
    // getConfig returns 0 on a read, and the converter's parameter 280 now holds 0.
    EXPECT_EQ(ac.getConfig(0, 280, &v), 0);
    EXPECT_EQ(v, 0.0f);
}

TEST(interface_Energy, FreshmeFollowsTheLevelTheSettingAndThePvState)
{
    RuntimeTree tree{ true };
    readmonitorset();
    set[59].value = 1;
    interface_Energy page;
    QComboBox* combo = page.findChild<QComboBox*>("comboBox_Manage");
    // Level 1 leaves the strategy combo disabled and level 2 enables it. PV state 1 shows the
    // state of charge negated, state 2 shows no number, and state 0 shows nothing.
    keyword_right = 1;
    set[42].value = 1;
    page.change_sub_interface(1);
    g_pvstate = 1;
    g_showsoc = 55.5f;
    page.freshme();
    EXPECT_FALSE(combo->isEnabled());
    EXPECT_TRUE(page.findChild<QCheckBox*>("checkBox_NL")->isChecked());
    EXPECT_EQ(edit(page, "lineEdit_Status_2")->text(), "Status-1 -55.5");
    g_pvstate = 2;
    keyword_right = 2;
    page.freshme();
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_EQ(edit(page, "lineEdit_Status_2")->text(), "Status-2");
    g_pvstate = 0;
    page.freshme();
    EXPECT_EQ(edit(page, "lineEdit_Status_2")->text(), "");
    // The page is resized to 796 x 480 before the screenshots are saved.
    page.resize(796, 480);
    saveArtifact(&page, "energy_pv_tab.png");
    page.change_sub_interface(0);
    saveArtifact(&page, "energy_strategy_tab.png");
    keyword_right = 0;
}

TEST(interface_Energy, SubMenuRowsPickTabsAndScheduleModes)
{
    RuntimeTree tree{ true };
    interface_Energy page;
    page.change_sub_interface(3);
    // Sub-menu row 3 opens tab 2 in schedule mode 3, and setShowMode turns that into mode 2.
    EXPECT_EQ(page.currentTab(), 2);
    EXPECT_EQ(page.scheduleMode(), 3);
    page.setShowMode();
    EXPECT_EQ(page.scheduleMode(), 2);
    page.change_sub_interface(6);
    EXPECT_EQ(page.currentTab(), 6);
    page.change_sub_interface(5);
    EXPECT_EQ(page.currentTab(), 5);
}

TEST(interface_Energy, AMissingOptionRecordIsCreatedWithTheDefaultBaudRate)
{
    RuntimeTree tree{ true };
    ::unlink("../log/partdata.dat");
    {
        // The record was removed beforehand, so the page's constructor must create it.
        interface_Energy page;
    }
    const std::string bytes = tree.readFile("log/partdata.dat");
    // All bytes are zero except word 62, which holds 19200 as 00 4B.
    std::string expected(840, '\0');
    expected[4 * 62] = char(0x00);   // 19200 = 0x4B00
    expected[4 * 62 + 1] = char(0x4B);
    EXPECT_EQ(bytes, expected);

    // A baud rate that is neither 19200 nor 9600 is put back to 19200; the rest stays.
    std::string odd = expected;
    // Word 62 is set to 7, neither 19200 nor 9600. Word 10 = 5 must survive the reset, and the
    // record must stay 840 bytes long.
    odd[4 * 62] = 7;
    odd[4 * 62 + 1] = 0;
    odd[4 * 10] = 5;
    tree.writeFile("log/partdata.dat", odd);
    interface_Energy page;
    EXPECT_EQ(fileWord(tree, 62), 19200);
    EXPECT_EQ(fileWord(tree, 10), 5);
    EXPECT_EQ(tree.readFile("log/partdata.dat").size(), 840u);
}

TEST(interface_Energy, OptionsAreKeptInTheRecord)
{
    RuntimeTree tree{ true };
    readmonitorset();
    // With set[23] = 4, the monitor-number combo has four entries, hidden until the insulation
    // kind is chosen.
    set[23].value = 4;
    keyword_right = 2;
    interface_Energy page;
    page.change_sub_interface(5);
    page.show();
    QComboBox* kind = page.findChild<QComboBox*>("comboBox_DB");
    QComboBox* number = page.findChild<QComboBox*>("comboBox_DB_3");
    QComboBox* enable = page.findChild<QComboBox*>("comboBox_DB_2");
    QWidget* panel = page.findChild<QWidget*>("widget_insulation");
    EXPECT_EQ(number->count(), 4);
    EXPECT_FALSE(number->isVisible());

    // Load meter: enable and ID.
    kind->setCurrentIndex(1);
    emit kind->activated(1);
    enable->setCurrentIndex(1);
    emit enable->activated(1);
    {
        KeyPadTyper typer("12");
        touch(edit(page, "lineEdit_DBID"));
    }
    // The load meter keeps its enable in word 21 and its ID in word 31; word 0 stays 0.
    EXPECT_EQ(fileWord(tree, 21), 1);
    EXPECT_EQ(fileWord(tree, 31), 12);
    EXPECT_EQ(fileWord(tree, 0), 0);

    // Insulation monitor 3; the setting panel stays hidden below level 3.
    kind->setCurrentIndex(2);
    emit kind->activated(2);
    EXPECT_TRUE(number->isVisible());
    EXPECT_FALSE(panel->isVisible());
    number->setCurrentIndex(2);
    emit number->activated(2);
    enable->setCurrentIndex(1);
    emit enable->activated(1);
    {
        KeyPadTyper typer("33");
        touch(edit(page, "lineEdit_DBID"));
    }
    // Monitor index 2 writes its enable to word 44 (42 + 2) and its ID to word 54.
    EXPECT_EQ(fileWord(tree, 44), 1);
    EXPECT_EQ(fileWord(tree, 54), 33);

    keyword_right = 3;
    // Emitting activated again after raising the level re-evaluates whether the panel is shown.
    emit kind->activated(2);
    EXPECT_TRUE(panel->isVisible());
    QLabel* result = page.findChild<QLabel*>("label_6");
    {
        KeyPadTyper typer("9600");
        touch(edit(page, "lineEdit_DBID_2"));
    }
    page.findChild<QPushButton*>("pushButton_baud")->click();
    // 9600 is accepted and saved to word 62.
    EXPECT_EQ(result->text(), "设置成功");
    EXPECT_EQ(fileWord(tree, 62), 9600);
    {
        KeyPadTyper typer("4800");
        touch(edit(page, "lineEdit_DBID_2"));
    }
    page.findChild<QPushButton*>("pushButton_baud")->click();
    // 4800 is refused, and word 62 keeps 9600.
    EXPECT_EQ(result->text(), "设置失败");
    EXPECT_EQ(fileWord(tree, 62), 9600);
    // No switch device: the write fails and says so.
    page.findChild<QPushButton*>("pushButton_9")->click();
    EXPECT_EQ(result->text(), "设置失败");
    page.resize(796, 480);
    saveArtifact(&page, "energy_options_tab.png");
    // Restores the shared global for the tests that follow.
    keyword_right = 0;
}
