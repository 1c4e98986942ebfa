/*
 * Drives the system-setting slots of Tab_set by name and checks three things: what lands in the
 * global set array, what the fake device views record as writes, and what the tip label shows.
 * Each test builds a fresh Page, which first resets the first 80 set entries and seeds a known
 * address, so every case starts from the same globals. The slots open modal dialogs and block in
 * them, so the keypad, keyboard or message box is answered by helper objects created before the
 * slot is invoked. Shell commands the tab runs are read back from commands.log in the runtime
 * tree, and commands.fail makes chosen ones fail.
 */
#include "tab_set.h"

#include "globalvar.h"
#include "keydialog.h"
#include "monitorset.h"
#include "runtimetree.h"
#include "settingspage.h"
#include "settingstest.h"
#include "timeseam.h"
#include "widgettest.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Declaration order sets destruction order: tips, tip and tab go before the device views and the
// tree. So the tab never outlives the views it was given, and tipslabel is cleared in the
// destructor body before tip is destroyed.
struct Page {
    RuntimeTree tree;
    // ac and dc are PendingDevice, which later tests treat as FakeDevice through static_cast, so
    // they keep the same config, status and writes records.
    FakeDevice rtu, tcp, sts;
    PendingDevice ac, dc;
    Tab_set tab;
    QLabel tip;
    // Every code the tab emits through sendcommond, in emission order; tests compare the whole
    // sequence.
    std::vector<int> tips;

    Page()
    {
        // set is global and outlives each Page, so values left by an earlier case would otherwise
        // leak into the next.
        for (int i = 0; i < 80; ++i) {
            set[i].value = 0;
            set[i].text.clear();
        }
        set[0].value = 5;   // below 1 the settings file counts as new and takes its defaults
        // These three addresses are the starting values the address tests expect back on a refused
        // entry.
        set[3].text = "192.168.1.10";
        set[4].text = "192.168.1.1";
        set[5].text = "255.255.255.0";
        // The refresh test lowers this to 2, and there lineEdit_12 and lineEdit_192 come out
        // disabled.
        keyword_right = 4;
        // The tab writes its tips into this label, so tests read tip.text() to tell success from
        // failure.
        tipslabel = &tip;
        QObject::connect(&tab, &Tab_set::sendcommond, [this](int c) { tips.push_back(c); });
        // Attaching may already write to the views, so the ac and tcp logs are cleared afterwards
        // and hold only what the slot under test writes.
        tab.setDeviceViews(&rtu, &tcp, &ac, &dc, &sts);
        ac.writes.clear();
        tcp.writes.clear();
    }
    ~Page() { tipslabel = nullptr; }
    // invokeMethod reaches private slots by name; a misspelled name makes the call return false
    // and the test then checks an unchanged tab.
    void slot(const char* name) { QMetaObject::invokeMethod(&tab, name); }
    // The row goes in as the slot's int argument, as a user activation would pass it; the combo's
    // own current index is not changed.
    void combo(const char* name, int row) { QMetaObject::invokeMethod(&tab, name, Q_ARG(int, row)); }
    // Types text into the keypad the slot opens (null cancels it).
    void entry(const char* slotName, const char* text)
    {
        // The typer must exist before the slot runs, because the slot blocks in the keypad's exec
        // and only the typer's answer lets it return.
        KeyPadTyper typer(text);
        slot(slotName);
    }
    // Looks up a child widget by object name, searching the whole subtree; it yields null when no
    // child has that name.
    template <typename T> T* w(const char* name) { return tab.findChild<T*>(name); }
};

// One keypad entry and its expected outcome: the set slot it targets and, if accepted, the
// register mirrored to both upward links.
struct IntEntryCase {
    const char* slot;
    const char* text;
    int setIndex;
    int expect;       // set[setIndex] afterwards
    int reg;          // upward register written, 0 for none
};

TEST(Tab_set_sysset, IntegerEntriesKeepToTheirRanges)
{
    // The refused bounds show each range. lineEdit_2 rejects 0 and 121, keeping the seeded 5, and
    // accepts 120. lineEdit_9 accepts 15 and rejects 14 and 61. lineEdit_7 stops at 247 and
    // lineEdit_10 at 65535, and "1.5." is not a number.
    const IntEntryCase cases[] = {
        { "on_lineEdit_2_selectionChanged", "0", 0, 5, 0 },
        { "on_lineEdit_2_selectionChanged", "121", 0, 5, 0 },
        { "on_lineEdit_2_selectionChanged", "120", 0, 120, 0 },
        { "on_lineEdit_9_selectionChanged", "14", 10, 0, 0 },
        { "on_lineEdit_9_selectionChanged", "61", 10, 0, 0 },
        { "on_lineEdit_9_selectionChanged", "15", 10, 15, 0 },
        { "on_lineEdit_7_selectionChanged", "248", 8, 0, 0 },
        { "on_lineEdit_7_selectionChanged", "247", 8, 247, 1 },
        { "on_lineEdit_11_selectionChanged", "601", 27, 0, 0 },
        { "on_lineEdit_11_selectionChanged", "600", 27, 600, 420 },
        { "on_lineEdit_172_selectionChanged", "30", 29, 30, 421 },
        { "on_lineEdit_8_selectionChanged", "45", 28, 45, 422 },
        { "on_lineEdit_10_selectionChanged", "65535", 13, 65535, 0 },
        { "on_lineEdit_10_selectionChanged", "65536", 13, 0, 0 },
        { "on_lineEdit_10_selectionChanged", "1.5.", 13, 0, 0 },
    };
    // A new Page per case, so an accepted value from one case never becomes the kept value of the
    // next.
    for (const IntEntryCase& c : cases) {
        Page p;
        p.entry(c.slot, c.text);
        EXPECT_EQ(set[c.setIndex].value, c.expect) << c.slot << " " << c.text;
        // Accepted values reach the rtu and tcp views at the same register, sent as float. For
        // example, 600 from lineEdit_11 lands on register 420 of both.
        if (c.reg) {
            EXPECT_TRUE(p.rtu.wrote(0, c.reg, float(c.expect))) << c.slot;
            EXPECT_TRUE(p.tcp.wrote(0, c.reg, float(c.expect))) << c.slot;
        } else {
            // Only the rtu log is checked here; it must stay empty when the entry was refused or
            // the field has no register.
            EXPECT_TRUE(p.rtu.writes.empty()) << c.slot << " " << c.text;
        }
    }
}

// A new snapshot period asks the data-handling object to restart its timer at once (request 5);
// a refused entry asks nothing.
TEST(Tab_set_sysset, SnapshotPeriodRestartsTheTimerAtOnce)
{
    // requests lists the sendcommond_udisk codes expected: none for a refused 61, a single 5 for
    // an accepted 30.
    struct Case { const char* text; std::vector<int> requests; } cases[] = {
        { "61", {} },
        { "30", { 5 } },
    };
    for (const Case& c : cases) {
        Page p;
        std::vector<int> requests;
        // The lambda captures requests by reference; it stays valid because p, and so the
        // connection, is destroyed before requests at the end of each loop pass.
        QObject::connect(&p.tab, &Tab_set::sendcommond_udisk, [&](int code) { requests.push_back(code); });
        p.entry("on_lineEdit_9_selectionChanged", c.text);
        EXPECT_EQ(requests, c.requests) << c.text;
    }
}

TEST(Tab_set_sysset, TimeoutOfZeroIsAcceptedAndBacklightShowsTheSettingEvenWhenCancelled)
{
    Page p;
    // Starting from 10 makes it visible that 0 really was stored rather than left at its reset
    // value.
    set[28].value = 10;
    p.entry("on_lineEdit_8_selectionChanged", "0");
    EXPECT_EQ(set[28].value, 0);
    EXPECT_TRUE(p.tcp.wrote(0, 422, 0));
    // set[0] is changed behind the tab's back; the cancelled keypad (null text) must still refresh
    // lineEdit_2 from set[0], giving "17".
    set[0].value = 17;
    p.entry("on_lineEdit_2_selectionChanged", nullptr);
    EXPECT_EQ(p.w<QLineEdit>("lineEdit_2")->text(), "17");
}

TEST(Tab_set_sysset, EnergyCorrectionsAccumulate)
{
    Page p;
    // Corrections add up: two entries of 5 give set[51] 10, write 10 to register 10048 of ac and
    // set chargeCorrection to 10. The field shows only the last entry, "5".
    p.entry("on_lineEdit_14_selectionChanged", "5");
    p.entry("on_lineEdit_14_selectionChanged", "5");
    EXPECT_EQ(set[51].value, 10);
    EXPECT_TRUE(p.ac.wrote(0, 10048, 10));
    EXPECT_FLOAT_EQ(p.tab.chargeCorrection, 10);
    EXPECT_EQ(p.w<QLineEdit>("lineEdit_14")->text(), "5");
    // 2000.5 is refused, leaving set[52] at its reset 0, while -2000 is accepted and sent to
    // register 10098. Neither entry emits sendcommond.
    p.entry("on_lineEdit_19_selectionChanged", "2000.5");
    EXPECT_EQ(set[52].value, 0);
    p.entry("on_lineEdit_19_selectionChanged", "-2000");
    EXPECT_EQ(set[52].value, -2000);
    EXPECT_TRUE(p.ac.wrote(0, 10098, -2000));
    EXPECT_TRUE(p.tips.empty());
}

TEST(Tab_set_sysset, ControlParametersGoToBothConverters)
{
    Page p;
    // -32768 is accepted and goes to ac register 124 and dc register 47. 32768, one above that, is
    // refused for register 125. Across the two entries sendcommond emits code 3 twice.
    p.entry("on_lineEdit_12_selectionChanged", "-32768");
    EXPECT_TRUE(p.ac.wrote(0, 124, -32768));
    EXPECT_TRUE(p.dc.wrote(0, 47, -32768));
    p.entry("on_lineEdit_13_selectionChanged", "32768");
    EXPECT_FALSE(p.ac.wrote(0, 125, 32768));
    EXPECT_EQ(p.tips, (std::vector<int>{ 3, 3 }));
}

// kind picks the address: 4, 5 and 6 map to lineEdit_4..6 and to set[3..5]. shown is what both the
// field and set hold afterwards, and applied is whether ifconfig ran.
struct IpCase {
    const char* name;
    int kind;
    const char* text;
    const char* shown;
    const char* tip;
    bool applied;
};

TEST(Tab_set_sysset, AddressesAreCheckedAndAppliedAtOnce)
{
    // applied is true in every case: even a refused entry leads to ifconfig being run with the
    // addresses set holds after the call.
    const IpCase cases[] = {
        { "leading zeros", 4, "192.168.001.010", "192.168.1.10", "设置成功", true },
        { "over 255", 4, "256.1.1.1", "192.168.1.10", "非法输入", true },
        { "three parts", 5, "1.2.3", "192.168.1.1", "非法输入", true },
        { "empty", 6, "", "255.255.255.0", "非法输入", true },
        { "mask", 6, "255.255.0.0", "255.255.0.0", "设置成功", true },
    };
    for (const IpCase& c : cases) {
        Page p;
        set[3].text = "10.0.0.2";
        set[4].text = "10.0.0.1";
        set[5].text = "255.0.0.0";
        // Called directly, without the keypad, so the text arrives exactly as given, leading zeros
        // and empty string included.
        p.tab.ipformat(c.kind, QString::fromUtf8(c.text));
        const char* edits[] = { "lineEdit_4", "lineEdit_5", "lineEdit_6" };
        // Worked mapping: kind 4 reads edits[0], lineEdit_4, and set[3]; kind 6 reads lineEdit_6
        // and set[5].
        EXPECT_EQ(p.w<QLineEdit>(edits[c.kind - 4])->text(), c.shown) << c.name;
        EXPECT_EQ(set[c.kind - 1].text, c.shown) << c.name;
        EXPECT_EQ(p.tip.text(), QString::fromUtf8(c.tip)) << c.name;
        // An absent log counts as empty, so a case in which the tab ran nothing reads as ran ==
        // false.
        const std::string log = p.tree.exists("commands.log") ? p.tree.commands() : std::string();
        const bool ran = log.find("ifconfig eth0 " + set[3].text.toStdString() + " netmask "
                             + set[5].text.toStdString())
            != std::string::npos;
        EXPECT_EQ(ran, c.applied) << c.name;
    }
}

TEST(Tab_set_sysset, AddressTypedOnTheKeypad)
{
    Page p;
    p.entry("on_lineEdit_4_selectionChanged", "10.1.2.3");
    EXPECT_EQ(set[3].text, "10.1.2.3");
    // The keypad path also saves the entry to the settings file, which savedSetting reads back.
    EXPECT_EQ(savedSetting(3).text, "10.1.2.3");
}

struct ClockCase {
    const char* name;
    const char* text;
    const char* command;   // null: refused
};

TEST(Tab_set_sysset, ClockTextIsCheckedBeforeTheShellSeesIt)
{
    // Six dash-separated parts of digits only, with a year after 2000 and a real calendar date.
    // 2024-02-29 passes, while 2023-02-29, February 31 and April 31 are refused. In the accepted
    // command the day loses its leading zero ("9") while the month keeps its ("05").
    const ClockCase cases[] = {
        { "valid", "2024-05-09-10-20-30", "date -s 2024.05.9-10:20:30" },
        { "year 2000", "2000-01-01-00-00-00", nullptr },
        { "five parts", "2024-05-09-10-20", nullptr },
        { "empty part", "2024-05--10-20-30", nullptr },
        { "signed part", "2024-05-09-10-20-+3", nullptr },
        { "decimal part", "2024-05-09-10.5-20-30", nullptr },
        { "month 13", "2024-13-09-10-20-30", nullptr },
        { "leap day", "2024-02-29-10-20-30", "date -s 2024.02.29-10:20:30" },
        { "february 31", "2024-02-31-10-20-30", nullptr },
        { "february 29 of a common year", "2023-02-29-10-20-30", nullptr },
        { "april 31", "2024-04-31-10-20-30", nullptr },
    };
    for (const ClockCase& c : cases) {
        Page p;
        QString text = QString::fromUtf8(c.text);
        p.tab.settime(text);
        const std::string log = p.tree.exists("commands.log") ? p.tree.commands() : std::string();
        if (c.command) {
            // A success runs exactly two commands, date then hwclock -w, each ending in a newline;
            // anything extra in the log fails the case.
            EXPECT_EQ(log, std::string(c.command) + "\nhwclock -w\n") << c.name;
            EXPECT_EQ(p.tip.text(), QString::fromUtf8("设置成功")) << c.name;
        } else {
            // A refused text never reaches the shell: the log stays empty and only the failure tip
            // is shown.
            EXPECT_EQ(log, "") << c.name;
            EXPECT_EQ(p.tip.text(), QString::fromUtf8("设置失败")) << c.name;
        }
    }
}

TEST(Tab_set_sysset, AClockOrAddressTheMachineRefusesIsShownAsAFailure)
{
    struct Case {
        const char* name;
        const char* refused;   // the start of the command the board refuses
        const char* log;       // what was run
    };
    // When date is refused, hwclock is never run. When hwclock is refused, both commands were run,
    // yet the tip still shows failure.
    const Case clock[] = {
        { "date refused", "date -s", "date -s 2024.05.9-10:20:30\n" },
        { "hardware clock refused", "hwclock", "date -s 2024.05.9-10:20:30\nhwclock -w\n" },
    };
    for (const Case& c : clock) {
        Page p;
        // Each line of commands.fail is the start of a command the fake board refuses.
        p.tree.writeFile("commands.fail", std::string(c.refused) + "\n");
        QString text = "2024-05-09-10-20-30";
        p.tab.settime(text);
        EXPECT_EQ(p.tree.commands(), c.log) << c.name;
        EXPECT_EQ(p.tip.text(), QString::fromUtf8("设置失败")) << c.name;
    }
    // Whichever step of the address sequence is refused, set[3] still takes the new address. The
    // default route is still attempted, and the tip reports failure.
    for (const char* refused : { "ifconfig", "route add", "sed '1 c" }) {
        Page p;
        p.tree.writeFile("commands.fail", std::string(refused) + "\n");
        p.tab.ipformat(4, "10.0.0.9");
        EXPECT_EQ(set[3].text, "10.0.0.9") << refused;
        EXPECT_EQ(p.tip.text(), QString::fromUtf8("设置失败")) << refused;
        EXPECT_NE(p.tree.commands().find("route add default gw"), std::string::npos) << refused;
    }
}

TEST(Tab_set_sysset, BmsProtocolNeedsConfirmation)
{
    Page p;
    set[26].value = 2;
    set[55].value = set[60].value = set[61].value = 1;
    {
        // The answerer is scoped so it is gone before the next press, which must meet the Yes
        // answerer instead.
        BoxAnswer no(QMessageBox::No);
        p.combo("on_comboBox_47_activated", 5);
        EXPECT_EQ(no.text, QString::fromUtf8("该设置需要机架下电生效，是否确认?"));
    }
    // Answering No changes nothing: the protocol stays 2, the three flags stay 1 and ac gets no
    // write.
    EXPECT_EQ(set[26].value, 2);
    EXPECT_EQ(set[55].value, 1);
    EXPECT_TRUE(p.ac.writes.empty());
    {
        BoxAnswer yes(QMessageBox::Yes);
        p.combo("on_comboBox_47_activated", 5);
    }
    EXPECT_EQ(set[26].value, 5);
    // Confirming sets the protocol to 5, clears set[55], set[60] and set[61], and writes 5 to ac
    // register 98 and dc register 22.
    EXPECT_EQ(set[55].value + set[60].value + set[61].value, 0);
    EXPECT_TRUE(p.ac.wrote(0, 98, 5));
    EXPECT_TRUE(p.dc.wrote(0, 22, 5));
    // A row the list does not have is not written.
    p.combo("on_comboBox_47_activated", 12);
    EXPECT_EQ(set[26].value, 5);
}

TEST(Tab_set_sysset, SystemCombosWrite)
{
    Page p;
    // These combos write the chosen row to both converters. comboBox_4 also keeps it in set[54],
    // which the unread-choice test relies on.
    p.combo("on_comboBox_11_activated", 1);
    EXPECT_TRUE(p.ac.wrote(0, 73, 1));
    EXPECT_TRUE(p.dc.wrote(0, 25, 1));
    p.combo("on_comboBox_4_activated", 2);
    EXPECT_TRUE(p.ac.wrote(0, 108, 2));
    EXPECT_TRUE(p.dc.wrote(0, 21, 2));
    EXPECT_EQ(set[54].value, 2);
    // comboBox_31 stores its row locally and reports success on the tip, with no device write
    // checked.
    p.combo("on_comboBox_31_activated", 1);
    EXPECT_EQ(set[7].value, 1);
    EXPECT_EQ(p.tip.text(), QString::fromUtf8("设置成功"));
    p.combo("on_comboBox_30_activated", 1);
    EXPECT_TRUE(p.rtu.wrote(0, 501, 1));
    EXPECT_TRUE(p.tcp.wrote(0, 501, 1));
    p.combo("on_comboBox_30_activated", 2);
    EXPECT_EQ(set[2].value, 1);
}

// Types both serial entries into the text keyboard.
struct SerialTyper {
    // Polls every 5 ms for whichever modal widget is active, because the slot blocks in exec and
    // no other hook reaches the dialogs.
    QTimer timer;
    int round = 0;
    SerialTyper(QString first, QString second)
    {
        QObject::connect(&timer, &QTimer::timeout, [this, first, second]() {
            // A message box is handled first: its text is kept and OK pressed, so a refusal ends
            // the slot instead of blocking it.
            if (QMessageBox* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxText = box->text();
                box->button(QMessageBox::Ok)->click();
                return;
            }
            KeyDialog* keys = qobject_cast<KeyDialog*>(QApplication::activeModalWidget());
            if (!keys || keys->GetString() == "typed")
                return;
            // round picks the text: the first keyboard gets first, every later one gets second.
            keys->setString(round == 0 ? first : second);
            ++round;
            keys->buttonClicked("OK");
        });
        timer.start(5);
    }
    // Text of the last message box seen; it stays empty when the entry was accepted.
    QString boxText;
};

struct SerialCase {
    const char* name;
    const char* first;
    const char* second;
    const char* box;   // null: accepted
};

TEST(Tab_set_sysset, SerialNumberIsTypedTwiceWith22Characters)
{
    // Only exactly 22 characters pass; 21 and 23 are refused for length. "ABC" against "ABD"
    // brings the mismatch box rather than the length one, so the two entries are compared before
    // their length is checked.
    const SerialCase cases[] = {
        { "accepted", "ABCDEFGHIJKLMNOPQRSTUV", "ABCDEFGHIJKLMNOPQRSTUV", nullptr },
        { "21 characters", "ABCDEFGHIJKLMNOPQRSTU", "ABCDEFGHIJKLMNOPQRSTU", "序列号长度不对" },
        { "23 characters", "ABCDEFGHIJKLMNOPQRSTUVW", "ABCDEFGHIJKLMNOPQRSTUVW", "序列号长度不对" },
        { "differ", "ABC", "ABD", "两次输入不一致" },
    };
    for (const SerialCase& c : cases) {
        Page p;
        p.tcp.writes.clear();
        SerialTyper typer(c.first, c.second);
        p.slot("on_lineEdit_192_selectionChanged");
        // Refused entries leave SerialNum.dat as 128 zero bytes. An accepted one writes the 22
        // characters followed by 106 zero bytes (128 - 22) and sets tcp register 600 to 1.
        std::string file = p.tree.readFile("bin/SerialNum.dat");
        if (c.box) {
            EXPECT_EQ(typer.boxText, QString::fromUtf8(c.box)) << c.name;
            EXPECT_EQ(file, std::string(128, '\0')) << c.name;
            EXPECT_TRUE(p.tcp.writes.empty()) << c.name;
        } else {
            std::string golden = std::string(c.first) + std::string(128 - 22, '\0');
            EXPECT_EQ(file, golden) << c.name;
            EXPECT_TRUE(p.tcp.wrote(0, 600, 1.0f)) << c.name;
        }
    }
}

TEST(Tab_set_sysset, RefreshShowsTheSubPages)
{
    Page p;
    // config is keyed by {module, register}. For example, {0, 73} = 1 should select row 1 of
    // comboBox_11.
    p.ac.config[{ 0, 73 }] = 1;
    // comboBox_4 has no row 7, so it is expected to show no row (-1) rather than a wrong one.
    p.ac.config[{ 0, 108 }] = 7;   // no such row
    p.ac.config[{ 0, 124 }] = 25;
    // Register 128 holds 1234 and lineEdit_190 shows it as "0.1234".
    p.ac.config[{ 0, 128 }] = 1234;
    p.ac.config[{ 0, 279 }] = 0;
    p.tcp.status[{ 0, 503 }] = 3;
    set[25].value = 6091;
    set[8].value = 12;
    set[13].value = 5;
    set[51].value = 40;
    keyword_right = 2;
    p.tab.chargeCorrection = 40;
    // The network page reads the address and gateway from this file, not from set; the fields are
    // compared after trimming.
    p.tree.writeFile("etc/eth0-setting", "IP=10.0.0.5\nMask=255.255.0.0\nGateway=10.0.0.1\n");

    // A fixed size keeps the saved screenshots comparable, and show() is needed because
    // isVisible() is false for any widget never shown.
    p.tab.resize(677, 639);
    p.tab.show();
    // Each refresh needs the same order: choose the first or sub index, switch the tab index, then
    // run mpaintEvent to fill the widgets.
    p.tab.setfirstindex(2);
    p.tab.setCurrentIndex(2);
    p.tab.mpaintEvent();
    EXPECT_EQ(p.w<QComboBox>("comboBox_11")->currentIndex(), 1);
    EXPECT_EQ(p.w<QComboBox>("comboBox_4")->currentIndex(), -1);
    EXPECT_EQ(p.w<QLineEdit>("lineEdit_12")->text(), "25");
    EXPECT_FALSE(p.w<QLineEdit>("lineEdit_12")->isEnabled());
    // Writes a screenshot of the tab for inspection; it asserts nothing.
    saveArtifact(&p.tab, "tab_set_sysset_1.png");

    p.tab.setsubindex(2);
    p.tab.setCurrentIndex(24);
    p.tab.mpaintEvent();
    EXPECT_EQ(p.w<QLabel>("label_24")->text(), "");
    EXPECT_FALSE(p.w<QComboBox>("comboBox_5")->isEnabled());
    EXPECT_EQ(p.w<QComboBox>("comboBox_9")->count(), 1);

    p.tab.setsubindex(3);
    p.tab.setCurrentIndex(27);
    p.tab.mpaintEvent();
    EXPECT_EQ(p.w<QLineEdit>("lineEdit_188")->text(), "2.5");
    EXPECT_EQ(p.w<QLineEdit>("lineEdit_190")->text(), "0.1234");
    EXPECT_EQ(p.w<QComboBox>("comboBox_12")->currentIndex(), 1);

    p.tab.setfirstindex(3);
    p.tab.setCurrentIndex(3);
    p.tab.mpaintEvent();
    EXPECT_EQ(p.w<QLineEdit>("lineEdit_4")->text().trimmed(), "10.0.0.5");
    EXPECT_EQ(p.w<QLineEdit>("lineEdit_5")->text().trimmed(), "10.0.0.1");
    // set[8] = 12 is shown here, the value lineEdit_7 accepts up to 247.
    EXPECT_EQ(p.w<QLineEdit>("lineEdit_7")->text(), "12");
    EXPECT_FALSE(p.w<QPushButton>("pushButton_2")->isVisible());
    EXPECT_TRUE(p.w<QPushButton>("pushButton_3")->isVisible());
    saveArtifact(&p.tab, "tab_set_pcsset_1.png");

    p.tab.setsubindex(2);
    p.tab.setCurrentIndex(25);
    p.tab.mpaintEvent();
    EXPECT_EQ(p.w<QLineEdit>("lineEdit_10")->text(), "5");
    // keyword_right is 2 here, and the serial-number field comes out disabled.
    EXPECT_FALSE(p.w<QLineEdit>("lineEdit_192")->isEnabled());
    saveArtifact(&p.tab, "tab_set_pcsset_2.png");
}


// A converter or switch value that could not be read shows no row on the system-parameter and
// switch sub-pages: row 0 would pass for the device's choice. The other choices still show, the
// refresh writes nothing, and a press on the blank box that picks no row writes nothing either.
TEST(Tab_set_sysset, UnreadChoiceShowsNoRowAndWritesNothing)
{
    // One combo on a sub-page: which fake view holds its value, at which register, and the row
    // that value should select.
    struct Box {
        const char* name;
        bool sts;   // a switch value, else a converter value
        int index;
        float value;
    };
    struct Shown {
        const char* name;
        int subPage, page, tab;
        std::vector<Box> boxes;
    };
    const Shown pages[] = {
        { "system 1", 2, 1, 2,
            { { "comboBox_11", false, 73, 1 }, { "comboBox_4", false, 108, 2 }, { "comboBox_53", false, 275, 1 } } },
        { "system 2", 2, 2, 24,
            { { "comboBox_6", false, 276, 1 }, { "comboBox_7", false, 277, 3 }, { "comboBox_8", false, 278, 2 },
                { "comboBox_9", false, 279, 0 } } },
        { "switch 1", 6, 1, 6, { { "comboBox_28", true, 56, 1 } } },
    };
    for (const Shown& page : pages) {
        // Each box in turn is the unread one, and only its value is left out of the fake config;
        // the others keep theirs to prove they still show.
        for (const Box& unread : page.boxes) {
            SCOPED_TRACE(std::string(page.name) + ", " + unread.name + " unread");
            Page p;
            for (const Box& b : page.boxes)
                if (&b != &unread)
                    (b.sts ? p.sts : static_cast<FakeDevice&>(p.ac)).config[{ 0, b.index }] = b.value;
            // comboBox_4 writes its row to set[54], so a 1 that survives proves the blank press
            // stored nothing.
            set[54].value = 1;
            // Writes made while the Page was built are cleared, so any entry left afterwards comes
            // from the refresh or the press.
            for (FakeDevice* d : { static_cast<FakeDevice*>(&p.rtu), static_cast<FakeDevice*>(&p.tcp),
                     static_cast<FakeDevice*>(&p.sts), static_cast<FakeDevice*>(&p.ac),
                     static_cast<FakeDevice*>(&p.dc) })
                d->writes.clear();
            p.tab.setfirstindex(page.subPage);
            p.tab.setsubindex(page.page);
            p.tab.setCurrentIndex(page.tab);
            p.tab.mpaintEvent();
            for (const Box& b : page.boxes) {
                QComboBox* box = p.w<QComboBox>(b.name);
                if (&b == &unread) {
                    EXPECT_EQ(box->currentIndex(), -1) << b.name;
                    EXPECT_TRUE(box->currentText().isEmpty()) << b.name;
                } else {
                    // A read value is used directly as the row: for example, 3 at register 277
                    // selects row 3 of comboBox_7.
                    EXPECT_EQ(box->currentIndex(), int(b.value)) << b.name;
                }
            }
            const std::string slot = "on_" + std::string(unread.name) + "_activated";
            // The press passes the box's current index, -1, as the user picking no row would.
            p.combo(slot.c_str(), p.w<QComboBox>(unread.name)->currentIndex());
            EXPECT_TRUE(p.rtu.writes.empty() && p.tcp.writes.empty() && p.sts.writes.empty() && p.ac.writes.empty()
                && p.dc.writes.empty());
            EXPECT_EQ(set[54].value, 1);
        }
    }
}

} // namespace
