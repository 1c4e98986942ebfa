// What the operator reads on the information pages and the diagram, against what the simulated
// cabinet set: the whole panel (window, devices, data thread) runs on the simulated modules,
// racks and buses in this process, and each page is painted onto a recorder. A row of a table
// names a page, a place on it, and the simulator's quantity; the shown text must be that
// quantity within the page's display precision.
#include "acmodulesim.h"
#include "answerinline.h"
#include "bmsbussim.h"
#include "bmsrtusim.h"
#include "dcbussim.h"
#include "form.h"
#include "globalvar.h"
#include "idturn.h"
#include "interface_ctrmod.h"
#include "interface_main.h"
#include "interface_switch.h"
#include "interface_sysinf.h"
#include "monitorset.h"
#include "mymainwindow.h"
#include "pageturnadv.h"
#include "racktable.h"
#include "paintrecorder.h"
#include "rtuline.h"
#include "runtimetree.h"
#include "tab_set.h"

#include <QApplication>
#include <QLabel>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Runs the real panel window against simulators built inside this process and checks its painted
// pages against the simulators' own numbers. The fixture's start() builds the cabinet in a fixed
// order: the serial line with eleven AC/DC modules, the DC bus, the BMS bus and, for battery types
// 1 and 2, the BMS-A slave. It then loads and adjusts the monitor settings, creates the window and
// waits for the data thread's first judgement. Each test selects a sub-page, paints it through the
// recorder and compares text at fixed points with quantities. The quantities are lambdas evaluated
// at compare time, so they read the simulator's current value. TearDown undoes this in the
// opposite order, window first.
const double kPowerKw = 36.0;   // every AC/DC module discharges at this power

// Polls `done` every 20 ms and lets Qt handle pending events between polls, so the window's timers
// and queued signals run while the test waits.
bool waitFor(const std::function<bool()>& done, int ms = 30000)
{
    // The budget counts only the sleeps: 30000 ms gives 1500 polls, and the time spent in
    // processEvents comes on top of that.
    for (int waited = 0; waited < ms; waited += 20) {
        QCoreApplication::processEvents();
        if (done())
            return true;
        usleep(20000);
    }
    // One more check after the budget runs out, so a condition that became true during the last
    // sleep still counts.
    return done();
}

// One shown value: where the page draws it, the quantity, and its decimals.
struct Field {
    // Label used only in failure messages.
    const char* name;
    // Point passed to PaintRecorder::textAt to find the drawn text.
    int x, y;
    // Called when the field is checked, so it reads the simulator's value at that moment.
    std::function<double()> quantity;
    // Number of decimals the page prints, which also sets the allowed error to one unit in that
    // place.
    int decimals;
};

// Each test gets a fresh simulated cabinet and window; the globals the panel uses (set, dcacstate,
// allData and others) are still shared across the process.
class PageValues : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The panel first: its links stop their threads before the simulators and the process's
        // static objects go.
        delete window;
        window = nullptr;
        // bms can be null and bmsA is created only for battery types 1 and 2, so a test that
        // failed early or used another type skips them.
        if (bms)
            bms->stop();
        if (bmsA)
            bmsA->stop();
        dcBus.stop();
        line.stop();
    }

    // The settings hook changes the monitor settings before the window reads them.
    void start(int batteryType, const std::function<void()>& settings = {})
    {
        // A failed ASSERT here returns from start() only; callers that go on afterwards must check
        // HasFatalFailure themselves.
        ASSERT_TRUE(line.open(tree.path("dev/ttySAC1")));
        // Nodes 1 to 11 are created, and node 11 is the unit the module-status page shows as U2 on
        // its eleventh row.
        for (int node = 1; node <= 11; ++node) {
            ac[node].reset(new AcModuleSim(node));
            ac[node]->setPower(kPowerKw);
            // Steps each module once before it is attached, so its registers already hold values
            // when the link first polls it.
            ac[node]->tick(0);
            line.attach(node, ac[node].get());
        }
        line.start();
        ASSERT_TRUE(dcBus.open(tree.root(), "can0", 10));
        dcBus.start();
        bms.reset(new BmsBusSim);
        // The last argument 2 is passed the same way to the BMS-A open below.
        ASSERT_TRUE(bms->open(tree.root(), "can1", batteryType, 2));
        bms->start();

        // Loads the stored settings first so the writes below override them; the hook then runs
        // after both, and before the window is built, so the window reads the final values.
        readmonitorset();
        // The battery type is stored in both the settings table and the BmsType global before the
        // window is created.
        set[26].value = batteryType;
        BmsType = batteryType;
        if (settings)
            settings();
        // BMS-A writes into the panel's upward RTU slave, whose line the window opens.
        if (batteryType == 1 || batteryType == 2) {
            bmsA.reset(new BmsRtuSim);
            // The BMS-A simulator is opened on the panel's upward RTU line, and one of its
            // settings is passed along with it.
            ASSERT_TRUE(bmsA->open(tree.path("dev/ttySAC3"), batteryType, 2, set[8].value));
            // setMoving(false) and a 200 ms period are set before the simulator starts.
            bmsA->setMoving(false);
            bmsA->setPeriod(200);
            bmsA->start();
        }
        // The window opens its own devices and data thread, so it has to be created after all the
        // simulators are listening.
        window = new MyMainWindow;
        info = window->form()->findChild<interface_SysInf*>();
        diagram = window->form()->findChild<interface_Main*>();
        ASSERT_TRUE(info && diagram);
        // The data thread has judged the branch, and the link has read the modules.
        ASSERT_TRUE(waitFor([] { return dcacstate[20] == 23 && dcacstate[1] == 23 && allData.relay[0] == 1; }))
            << "branch state " << int(dcacstate[20]) << ", module state " << int(dcacstate[1]);
    }

    // A holding register of AC/DC module `node`, scaled.
    double reg(int node, int address, double scale, bool isSigned = true)
    {
        // Reads the register straight from the simulator, with no panel code in between, so it is
        // the reference value.
        const uint16_t w = ac[node]->holding(address);
        // Example: the word 0xFFF6 at scale 10 gives -1.0 when signed and 6553.4 when unsigned.
        return (isSigned ? double(int16_t(w)) : double(w)) / scale;
    }

    const PaintRecorder& paint(QWidget* page)
    {
        // Each call records afresh into the one shared recorder, so rec always holds the last page
        // painted.
        rec.record(page);
        return rec;
    }

    void showSub(int sub, int pageNumber = 1)
    {
        info->change_sub_interface(sub);
        // The page turner is reached by type, which assumes the info widget contains exactly one
        // PageTurnAdv.
        info->findChild<PageTurnAdv*>()->setCurrentPage(pageNumber);
    }

    void expectFields(QWidget* page, const char* title, const std::vector<Field>& fields)
    {
        const PaintRecorder& r = paint(page);
        for (const Field& f : fields) {
            const QString shown = r.textAt(f.x, f.y);
            bool ok = false;
            // Text that is not a number leaves ok false and value 0, so both checks below report
            // the field.
            const double value = shown.toDouble(&ok);
            const double want = f.quantity();
            EXPECT_TRUE(ok) << title << ": " << f.name << " shows \"" << shown.toStdString() << "\"";
            // Example: for decimals 1 the bound is 0.1 + 1e-9; the tiny extra absorbs floating
            // error when the shown value is exactly one step off.
            EXPECT_NEAR(value, want, std::pow(10.0, -f.decimals) + 1e-9)
                << title << ": " << f.name << " shows " << shown.toStdString();
        }
    }

    // Defined further down and shared by the two BMS-A protocol tests, which differ only in the
    // type they pass in.
    void bmsARowsShowTheUnit(int type);

    void expectText(const QString& title, int x, int y, const QString& want)
    {
        // Reads rec as it is, without painting, so the caller must have painted the page just
        // before.
        EXPECT_EQ(rec.textAt(x, y), want) << title.toStdString() << " at " << x << "," << y;
    }

    // tree supplies the device paths and root directory that the simulators and the window both
    // open.
    RuntimeTree tree{ true };
    RtuLine line;
    // Keyed by node number 1 to 11.
    std::map<int, std::unique_ptr<AcModuleSim>> ac;
    DcBusSim dcBus;
    std::unique_ptr<BmsBusSim> bms;
    std::unique_ptr<BmsRtuSim> bmsA;
    MyMainWindow* window = nullptr;
    interface_SysInf* info = nullptr;
    interface_Main* diagram = nullptr;
    // A fixed 796 by 480 canvas; every coordinate in the tests is in this space.
    PaintRecorder rec{ 796, 480 };
};

TEST_F(PageValues, DcInfoShowsTheBranchOfTheAcDcModules)
{
    // Battery type 0 means no BMS-A; start() also waits for state 23 on the branch and module 1.
    start(0);
    showSub(0);
    // One branch of the sample rack: its single column stands at x 365.
    expectFields(info, "DC info",
        {
            { "DC voltage", 365, 80, [&] { return reg(1, 12, 10, false); }, 1 },
            { "DC current", 365, 120, [&] { return reg(1, 13, 10); }, 1 },
            { "DC power", 365, 160, [&] { return reg(1, 14, 10); }, 1 },
        });
    // Power must equal voltage times current within 0.2 kW, since each of the three is shown to
    // one decimal.
    EXPECT_NEAR(rec.textAt(365, 160).toDouble(), rec.textAt(365, 80).toDouble() * rec.textAt(365, 120).toDouble() / 1000,
        0.2);
    // The run, alarm and breaker rows are compared as exact text.
    expectText("run state", 365, 200, "放电");
    expectText("alarm state", 365, 240, "正常");
    expectText("breaker", 365, 280, "闭合");
}

// Branches on the DC/DC link: each column is one group of DC/DC modules.
TEST_F(PageValues, DcInfoShowsTheBranchesOfTheDcDcModules)
{
    start(0, [] {
        set[24].value = 0;
        set[23].value = 2;
    });
    // Ten DC/DC modules, five in each of the two branches.
    for (int n = 1; n <= 10; ++n) {
        dcBus.module(n)->setStatus(DcModuleSim::STATUS_STOPPED, false);
        dcBus.module(n)->setStatus(DcModuleSim::STATUS_RUNNING, true);
        // With 6.5 kW over 650 V, each module carries 10 A, which adds up to 50 A and 32.5 kW per
        // branch; the minus sign marks charging.
        dcBus.module(n)->setPower(-6.5);   // charging, 10 A at 650 V
    }
    // The branch stop below reaches only the modules the link has read running, each on its own.
    ASSERT_TRUE(waitFor([] {
        // Every module must have reached state 21 before both branch entries, 20 and 21, are
        // checked.
        for (int n = 1; n <= 10; ++n)
            if (dcdcstate[n] != 21)
                return false;
        return dcdcstate[20] == 21 && dcdcstate[21] == 21;
    })) << "branch state " << int(dcdcstate[20]);
    showSub(0);
    ASSERT_TRUE(waitFor([&] {
        paint(info);
        // Waits until both columns show -32.5 kW, which is five modules at -6.5 kW, before the
        // exact checks run.
        return std::fabs(rec.textAt(260, 160).toDouble() + 32.5) < 0.05
            && std::fabs(rec.textAt(470, 160).toDouble() + 32.5) < 0.05;
    })) << rec.textAt(260, 160).toStdString();
    // Two branches: columns at x 260 and 470; five modules in each.
    for (int x : { 260, 470 }) {
        const double u = rec.textAt(x, 80).toDouble();
        const double i = rec.textAt(x, 120).toDouble();
        const double p = rec.textAt(x, 160).toDouble();
        // 2.1 V of slack on the voltage; the current and power checks below are tighter.
        EXPECT_NEAR(u, 650.0, 2.1) << x;
        EXPECT_NEAR(i, -50.0, 0.5) << x;
        EXPECT_NEAR(p, -32.5, 0.05) << x;
        // Check that U×I/1000 ≈ P on the shown numbers: 650 × -50 / 1000 = -32.5.
        EXPECT_NEAR(u * i / 1000, p, 0.3) << x;
        expectText("DC/DC branch state", x, 200, "充电");
        expectText("DC/DC branch health", x, 240, "正常");
        // Row 320 is expected to show 750.0 in both branch columns.
        EXPECT_NEAR(rec.textAt(x, 320).toDouble(), 750.0, 0.1) << "bus voltage at " << x;
    }
    showSub(4);
    paint(info);
    expectText("DC/DC module 1", 540, 80, "运行");

    // A branch stop from the operation page reaches the DC/DC modules of that branch only.
    currentRackInfo.dcViaAcDc = 0;
    interface_Switch* ops = window->form()->findChild<interface_Switch*>();
    ASSERT_TRUE(ops);
    std::vector<int> tips;
    // Collects every code that sendcommond emits, so the test can see how many answers a click
    // produced and what they were.
    QObject::connect(ops, &interface_Switch::sendcommond, [&](int code) { tips.push_back(code); });
    {
        // The stop waits a few milliseconds for each module's acknowledgement.
        AnswerInline answers(dcBus);
        // The call is synchronous, so the click handler has finished, with its waits, before the
        // block ends and AnswerInline is destroyed.
        QMetaObject::invokeMethod(ops, "on_btn_dc1_off_clicked", Qt::DirectConnection);
    }
    // Exactly one answer with code 3: neither a missing answer nor a repeated one passes.
    EXPECT_EQ(tips, std::vector<int>{ 3 });
    ASSERT_TRUE(waitFor([] { return dcdcstate[20] == 26; })) << "branch 1 state " << int(dcdcstate[20]);
    // Checked right after branch 1 reached state 26; branch 2 must still be at 21.
    EXPECT_EQ(dcdcstate[21], 21) << "branch 2 runs on";
    showSub(0);
    ASSERT_TRUE(waitFor([&] {
        paint(info);
        // Painted again on each poll until the stopped branch's power reads exactly "0.0".
        return rec.textAt(260, 160) == "0.0";
    })) << rec.textAt(260, 160).toStdString();
    expectText("DC info after the branch stop", 260, 200, "停机");
}

// A DC/DC module's details: the limits the panel initialised it with (the sample defaults of
// the DC/DC parameter file) come back from the module under their captions.
TEST_F(PageValues, DcDetailsShowTheLimitsTheModulesWereGiven)
{
    start(0, [] {
        set[24].value = 0;
        set[23].value = 2;
    });
    // keyword_right is set to 4 before the details sub-page is opened.
    keyword_right = 4;
    showSub(7);
    info->findChild<IdTurn*>()->setCurrentId(1);
    // Rows are 25 pixels apart starting at y 60; for example, left(10) is 310.
    auto left = [](int k) { return 60 + 25 * k; };
    // The limits come back in reports of their own, not all in one pass of the link.
    ASSERT_TRUE(waitFor([&] {
        paint(info);
        // All three limits are checked together because each arrives in its own report; seeing one
        // does not mean the others are there.
        return rec.textAt(540, left(2)) == "714" && rec.textAt(240, left(10)) == "591"
            && rec.textAt(540, left(1)) == "140";
    })) << "charge voltage limit " << rec.textAt(540, left(2)).toStdString() << ", discharge voltage limit "
        << rec.textAt(240, left(10)).toStdString() << ", maximum discharge current "
        << rec.textAt(540, left(1)).toStdString();
    // The expected values are fixed numbers, apart from the firmware constant the simulator
    // defines.
    expectFields(info, "DC details 1",
        {
            { "discharge voltage limit", 240, left(10), [] { return 591.0; }, 0 },
            { "insulation resistance", 240, left(11), [] { return 2000.0; }, 0 },
            { "maximum charge current", 540, left(0), [] { return 140.0; }, 0 },
            { "maximum discharge current", 540, left(1), [] { return 140.0; }, 0 },
            { "software version", 540, left(6), [] { return double(DcModuleSim::FIRMWARE); }, 0 },
            { "ambient temperature", 540, left(10), [] { return 25.0; }, 0 },
        });
    expectText("caption", 50, left(10), "放电限压");
    expectText("caption", 350, left(2), "充电限压");
}

TEST_F(PageValues, AcInfoShowsPhasesAndTotalsOfTheModules)
{
    start(0);
    showSub(1);
    std::vector<Field> fields;
    const char* phases[3] = { "L1", "L2", "L3" };
    for (int p = 0; p < 3; ++p) {
        // Phase rows sit at y 90, 140 and 190.
        const int y = 90 + 50 * p;
        // Register numbers move with the phase, so L2 reads 20, 4, 23, 26 and 29, and the six
        // columns step 90 pixels from x 90.
        fields.push_back({ phases[p], 90, y, [=] { return reg(1, 19 + p, 10, false); }, 1 });
        fields.push_back({ phases[p], 180, y, [=] { return reg(1, 3 + p, 10); }, 1 });
        fields.push_back({ phases[p], 270, y, [=] { return reg(1, 22 + p, 10); }, 1 });
        fields.push_back({ phases[p], 360, y, [=] { return reg(1, 25 + p, 10); }, 1 });
        fields.push_back({ phases[p], 450, y, [=] { return reg(1, 28 + p, 10, false); }, 1 });
        // Per-phase power factor is |P / S| built from the two registers before it; example: 12.0
        // / 12.0 gives 1.00, checked to 0.01.
        fields.push_back({ phases[p], 540, y, [=] { return std::fabs(reg(1, 22 + p, 10) / reg(1, 28 + p, 10, false)); }, 2 });
    }
    // The total is checked against the set discharge power and not against a register.
    fields.push_back({ "total active power", 250, 250, [&] { return kPowerKw; }, 1 });
    fields.push_back({ "total reactive power", 600, 250, [&] { return reg(1, 9, 10); }, 1 });
    fields.push_back({ "total apparent power", 250, 300, [&] { return reg(1, 10, 10, false); }, 1 });
    fields.push_back({ "frequency", 600, 300, [&] { return reg(1, 6, 100, false); }, 2 });
    expectFields(info, "AC info", fields);
    // An apparent power below the active power cannot be.
    EXPECT_GE(rec.textAt(250, 300).toDouble(), rec.textAt(250, 250).toDouble());
}

TEST_F(PageValues, AcDetailsShowEachValueUnderItsOwnCaption)
{
    // Set-points module 1 holds: 36.0 kW, -4.5 kVAr, -12.3 A and -10.0 kW on the DC side.
    start(0, [&] {
        // The POWER_SETTING words are scaled by 10, so 360 is 36.0; uint16_t(-45) stores -45 in
        // two's complement, and the page shows it as -4.5.
        ac[1]->setHolding(AcModuleSim::POWER_SETTING, 360);
        ac[1]->setHolding(AcModuleSim::POWER_SETTING + 1, uint16_t(-45));
        ac[1]->setHolding(AcModuleSim::POWER_SETTING + 2, uint16_t(-123));
        // A 32-bit register holding -10, which page 2 is expected to show as -10.0.
        ac[1]->setHolding32(0x1110, -10);
        // Stepped again so the new set-points are in the registers before the window's first poll.
        ac[1]->tick(0);
    });
    showSub(6);
    // setCurrentId(1) selects the details of module 1.
    info->findChild<IdTurn*>()->setCurrentId(1);
    info->update();
    // Page 1: rows 0-14 in the left column, 15-29 in the right, 25 pixels apart.
    auto left = [](int k) { return 60 + 25 * k; };
    expectFields(info, "AC details 1",
        {
            { "DC power", 240, left(0), [&] { return reg(1, 14, 10); }, 1 },
            { "grid frequency", 240, left(1), [&] { return reg(1, 6, 100, false); }, 2 },
            { "active power", 240, left(2), [&] { return kPowerKw; }, 1 },
            { "reactive power", 240, left(3), [&] { return reg(1, 9, 10); }, 1 },
            { "DC voltage", 240, left(4), [&] { return reg(1, 12, 10, false); }, 1 },
            { "DC current", 240, left(5), [&] { return reg(1, 13, 10); }, 1 },
            { "Uab", 240, left(6), [&] { return reg(1, 0, 10, false); }, 1 },
            { "Ubc", 240, left(7), [&] { return reg(1, 1, 10, false); }, 1 },
            { "Ia", 240, left(9), [&] { return reg(1, 3, 10); }, 1 },
            { "Ic", 240, left(11), [&] { return reg(1, 5, 10); }, 1 },
            { "apparent power", 240, left(12), [&] { return reg(1, 10, 10, false); }, 1 },
            { "power factor", 240, left(13), [&] { return reg(1, 11, 1000); }, 2 },
            { "heat-sink temperature", 570, left(2), [&] { return reg(1, 55, 1, false); }, 1 },
            { "insulation resistance", 570, left(3), [&] { return reg(1, 57, 1, false); }, 1 },
            { "bus+ voltage", 570, left(12), [&] { return reg(1, 44, 10, false); }, 1 },
            { "bus- voltage", 570, left(13), [&] { return reg(1, 45, 10, false); }, 1 },
        });
    expectText("caption", 30, left(4), "直流电压");
    expectText("caption", 30, left(11), "C相电流");
    expectText("caption", 330, left(12), "正母线电压");
    // Page 2 uses the same row spacing; only some rows are checked.
    showSub(6, 2);
    expectFields(info, "AC details 2",
        {
            { "inverter Ua", 240, left(6), [&] { return reg(1, 46, 10, false); }, 1 },
            { "inverter Uc", 240, left(8), [&] { return reg(1, 48, 10, false); }, 1 },
            { "software version", 240, left(10), [&] { return reg(1, 36, 1, false); }, 0 },
            { "active power set-point", 570, left(2), [&] { return 36.0; }, 1 },
            { "reactive power set-point", 570, left(3), [&] { return -4.5; }, 1 },
            { "DC current set-point", 570, left(6), [&] { return -12.3; }, 1 },
            { "DC power set-point", 570, left(7), [&] { return -10.0; }, 1 },
            { "system active power", 570, left(8), [&] { return kPowerKw; }, 1 },
            { "system apparent power", 570, left(10), [&] { return reg(1, 10, 10, false); }, 1 },
            { "system power factor", 570, left(11), [&] { return reg(1, 11, 1000); }, 2 },
        });
    expectText("caption", 30, left(10), "软件版本");
    expectText("caption", 360, left(11), "系统功率因数");
    expectText("caption", 30, left(6), "A相逆变电压");
    showSub(6, 3);
    expectFields(info, "AC details 3",
        {
            { "inductor Ila", 240, left(5), [&] { return reg(1, 49, 10); }, 1 },
            { "inductor Ilc", 240, left(7), [&] { return reg(1, 51, 10); }, 1 },
            { "power factor set-point", 240, left(10), [&] { return 1.0; }, 2 },
            { "rated power", 240, left(14), [&] { return double(AcModuleSim::RATED_KW); }, 1 },
        });
    expectText("caption", 30, left(6), "B相电感电流");
}

// The AC debug sub-page of the settings: each calibration row reads the channel its caption
// names, with its coefficient beside it, and the debug rows the words at the debug addresses.
TEST_F(PageValues, AcDebugRowsReadTheChannelsOfTheirCaptions)
{
    start(0);
    Tab_set* tab = window->form()->findChild<Tab_set*>();
    ASSERT_TRUE(tab);
    // Debug addresses 1 to 3: the DC voltage, frequency and software version words.
    const int addresses[3] = { 12, 6, 36 };
    // Writes 12, 6 and 36 into three debug address words one after another, starting at PARAMETERS
    // + FIRST_DEBUG_ADDRESS.
    for (int k = 0; k < 3; ++k)
        ac[1]->setHolding(AcModuleSim::PARAMETERS + AcModuleSim::FIRST_DEBUG_ADDRESS + k, uint16_t(addresses[k]));
    ac[1]->tick(0);
    struct Row {
        int page;
        const char* label;
        std::function<double()> quantity;
        int decimals;
    };
    // Rows expected to show the value 1.000.
    auto one = [] { return 1.0; };
    const Row rows[] = {
        { 1, "label_80", [&] { return reg(1, 12, 1, false); }, 0 },
        { 1, "label_77", [&] { return reg(1, 6, 1, false); }, 0 },
        { 1, "label_79", [&] { return reg(1, 36, 1, false); }, 0 },
        { 2, "label_286", [&] { return reg(1, 0, 10, false); }, 1 },   // grid Uab
        { 2, "label_287", [&] { return reg(1, 1, 10, false); }, 1 },   // grid Ubc
        { 2, "label_288", [&] { return reg(1, 2, 10, false); }, 1 },   // grid Uca
        { 2, "label_289", [&] { return reg(1, 3, 10); }, 1 },          // Ia
        { 2, "label_291", [&] { return reg(1, 5, 10); }, 1 },          // Ic
        { 2, "label_292", [&] { return reg(1, 49, 10); }, 1 },         // inductor Ila
        { 2, "label_294", [&] { return reg(1, 51, 10); }, 1 },         // inductor Ilc
        { 2, "label_231", one, 3 },
        { 2, "label_246", one, 3 },
        { 3, "label_295", [&] { return reg(1, 46, 10, false); }, 1 },  // inverter Ua
        { 3, "label_297", [&] { return reg(1, 48, 10, false); }, 1 },  // inverter Uc
        { 3, "label_298", [&] { return reg(1, 44, 10, false); }, 1 },  // bus+
        { 3, "label_299", [&] { return reg(1, 45, 10, false); }, 1 },  // bus-
        { 3, "label_300", [&] { return reg(1, 13, 10); }, 1 },         // DC current
        { 3, "label_301", [&] { return reg(1, 12, 10, false); }, 1 },  // DC voltage
        { 3, "label_260", one, 3 },
    };
    // keyword_right is set to 4 before the settings tab is opened.
    keyword_right = 4;
    tab->setfirstindex(7);
    // Maps debug sub-page 1, 2 and 3 to tab indices 7, 22 and 23; entry 0 is never read.
    const int formPage[4] = { 0, 7, 22, 23 };
    for (int page = 1; page <= 3; ++page) {
        tab->setsubindex(page);
        tab->setCurrentIndex(formPage[page]);
        // Labels are looked up by object name, so each name in rows must exist on the tab, or the
        // call goes through a null pointer.
        auto shown = [&](const Row& r) { return tab->findChild<QLabel*>(r.label)->text(); };
        auto agrees = [&](const Row& r) {
            bool ok = false;
            const double v = shown(r).toDouble(&ok);
            // The same tolerance as expectFields, applied to a QLabel's text instead of painted
            // text.
            return ok && std::fabs(v - r.quantity()) <= std::pow(10.0, -r.decimals) + 1e-9;
        };
        // The link has read the debug words after the addresses changed.
        waitFor([&] {
            // Repainting the tab is part of each poll, so the labels can update between polls.
            tab->mpaintEvent();
            for (const Row& r : rows)
                if (r.page == page && !agrees(r))
                    return false;
            return true;
        }, 5000);
        for (const Row& r : rows) {
            if (r.page != page)
                continue;
            EXPECT_TRUE(agrees(r)) << "AC debug page " << page << ": " << r.label << " shows "
                                   << shown(r).toStdString();
        }
    }
}

TEST_F(PageValues, ModuleStatusShowsVersionsAndRunningModules)
{
    start(0);
    showSub(4);
    // The U2 unit is polled after module 1: its row is waited for, not assumed read.
    waitFor([&] { return paint(info).textAt(240, 80 + 35 * 10) == QString::fromUtf8("运行"); });
    expectFields(info, "module status",
        {
            { "AC/DC module 1 version", 180, 80, [&] { return reg(1, 36, 1, false); }, 0 },
            { "U2 version", 180, 80 + 35 * 10, [&] { return reg(11, 36, 1, false); }, 0 },
        });
    expectText("AC/DC module 1", 240, 80, "运行");
    expectText("U2", 240, 80 + 35 * 10, "运行");
}

TEST_F(PageValues, DiagramShowsTheBusAndTheBranch)
{
    start(0);
    // Switches the main window to toolbar page 0, where the diagram is drawn.
    window->form()->slot_toolbar(0);
    paint(diagram);
    // Each phase voltage is formatted to one decimal, matching the diagram's text character for
    // character.
    const QString u = QString("U: %1 /%2 /%3").arg(reg(1, 19, 10, false), 0, 'f', 1).arg(reg(1, 20, 10, false), 0, 'f', 1)
        .arg(reg(1, 21, 10, false), 0, 'f', 1);
    expectText("AC bus", 378, 128, u);
    expectText("AC bus", 380, 168, QString("P: %1kW").arg(kPowerKw, 0, 'f', 1));
    expectText("branch", 440, 320,
        QString("%1V /%2A").arg(reg(1, 12, 10, false), 0, 'f', 1).arg(reg(1, 13, 10), 0, 'f', 1));
    // Closed blades: the branch breaker (horizontal at 550, 288) and the AC breaker (vertical at 350, 80).
    EXPECT_TRUE(rec.line(QPointF(554, 284), QPointF(574, 284))) << "branch breaker drawn open";
    EXPECT_TRUE(rec.line(QPointF(354, 84), QPointF(354, 104))) << "AC breaker drawn open";
}

TEST_F(PageValues, BmsFRowsShowTheRackUnderTheirCaptions)
{
    // Battery type 7 goes only through the BMS bus simulator; no BMS-A is created.
    start(7);
    showSub(5);
    info->findChild<IdTurn*>()->setCurrentId(1);
    ASSERT_TRUE(waitFor([&] {
        paint(info);
        // These two points are y(9) and y(3) in the grid below: max cell voltage to 0.002 and max
        // temperature to 0.2.
        return std::fabs(rec.textAt(250, 368).toDouble() - bms->snapshot(0).cellMax) < 0.002
            && std::fabs(rec.textAt(550, 176).toDouble() - bms->snapshot(0).tempMax) < 0.2;
    }));
    auto rack = [&] { return bms->snapshot(0); };
    // Rows are 32 pixels apart starting at y 80.
    auto y = [](int k) { return 80 + 32 * k; };
    expectFields(info, "BMS-F 1",
        {
            { "rack voltage", 250, y(0), [&] { return rack().rackVoltage(); }, 1 },
            { "rack current", 250, y(1), [&] { return rack().current; }, 1 },
            { "rack power", 250, y(2), [&] { return rack().power(); }, 1 },
            { "SOC", 250, y(3), [&] { return std::round(rack().soc); }, 0 },
            { "SOH", 250, y(4), [&] { return std::round(rack().soh); }, 0 },
            { "charge limit", 250, y(7), [&] { return rack().chargeLimit; }, 1 },
            { "discharge limit", 250, y(8), [&] { return rack().dischargeLimit; }, 1 },
            { "max cell voltage", 250, y(9), [&] { return rack().cellMax; }, 3 },
            { "min cell voltage", 550, y(0), [&] { return rack().cellMin; }, 3 },
            { "max temperature", 550, y(3), [&] { return rack().tempMax; }, 1 },
            { "min temperature", 550, y(4), [&] { return rack().tempMin; }, 1 },
        });
    expectText("caption", 20, y(3), "SOC(%)");
    expectText("caption", 20, y(9), "最高单体电压(V)");
    expectText("caption", 320, y(3), "最高温度(°C)");
    // Pages 2 to 4 have a caption on every line that shows a value.
    for (int pageNumber = 2; pageNumber <= 4; ++pageNumber) {
        showSub(5, pageNumber);
        paint(info);
        // Maps the x of a value column to the x of its caption column: page 2 uses one layout,
        // pages 3 and 4 share another.
        const std::map<int, int> labelOf = pageNumber == 2 ? std::map<int, int>{ { 250, 20 }, { 550, 320 } }
                                                           : std::map<int, int>{ { 220, 50 }, { 480, 310 } };
        int values = 0;
        for (const PaintRecorder::Text& t : rec.texts) {
            const auto label = labelOf.find(int(t.pos.x()));
            // Text outside the value columns or outside y 80 to 420 is skipped, so titles and page
            // numbers do not count.
            if (label == labelOf.end() || t.pos.y() < 80 || t.pos.y() > 420)
                continue;
            ++values;
            EXPECT_FALSE(rec.textAt(label->second, t.pos.y()).trimmed().isEmpty())
                << "BMS-F page " << pageNumber << ": no caption for " << t.text.toStdString() << " at y "
                << t.pos.y();
        }
        // More than five values must be found, so a blank page cannot pass by having nothing to
        // check.
        EXPECT_GT(values, 5) << "BMS-F page " << pageNumber;
    }
}

// The generic protocol (battery types without a protocol of their own, here BMS-G-pre).
TEST_F(PageValues, GenericBmsRowsShowTheRack)
{
    // Battery type 8 reaches the generic protocol.
    start(8);
    showSub(5);
    info->findChild<IdTurn*>()->setCurrentId(1);
    auto rack = [&] { return bms->snapshot(0); };
    auto y = [](int k) { return 80 + 32 * k; };
    // The rack's first frames must have arrived before page 1 shows them.
    ASSERT_TRUE(waitFor([&] {
        paint(info);
        // The cycle count is compared with the exact text QString::number produces, since it is an
        // integer.
        return rec.textAt(400, y(5)) == QString::number(rack().cycles) && rec.textAt(400, y(4)) == "开启";
    }));
    expectText("generic page 1", 400, y(1), "使能");
    expectText("generic page 1", 400, y(4), "开启");
    expectText("generic page 1", 400, y(5), QString::number(rack().cycles));
    expectText("generic page 1 caption", 200, y(5), "循环次数");
    showSub(5, 3);
    ASSERT_TRUE(waitFor([&] {
        paint(info);
        return std::fabs(rec.textAt(290, y(10)).toDouble() - rack().cellMax) < 0.002;
    }));
    expectFields(info, "generic page 3",
        {
            { "SOC", 290, y(0), [&] { return std::round(rack().soc / 0.4) * 0.4; }, 1 },
            { "rack voltage", 290, y(1), [&] { return rack().rackVoltage(); }, 1 },
            { "rack current", 290, y(2), [&] { return rack().current; }, 1 },
            { "SOH", 290, y(3), [&] { return rack().soh; }, 2 },
            { "charge limit", 290, y(5), [&] { return rack().chargeLimit; }, 1 },
            { "discharge limit", 290, y(7), [&] { return rack().dischargeLimit; }, 1 },
            { "rack power", 290, y(9), [&] { return rack().power(); }, 1 },
            { "max cell voltage", 290, y(10), [&] { return rack().cellMax; }, 3 },
            { "min cell voltage", 590, y(0), [&] { return rack().cellMin; }, 3 },
            { "max temperature", 590, y(5), [&] { return std::round(rack().tempMax); }, 0 },
            { "min temperature", 590, y(6), [&] { return std::round(rack().tempMin); }, 0 },
        });
    expectText("generic page 3 caption", 50, y(0), "SOC(%)");
    expectText("generic page 3 caption", 350, y(5), "最高温度(°C)");
}

// The 11-bit protocol of battery type 4.
TEST_F(PageValues, KwbeRowsShowTheBattery)
{
    // Battery type 4 goes through the BMS bus simulator like type 7.
    start(4);
    showSub(5, 3);
    auto rack = [&] { return bms->snapshot(0); };
    // On this page rows are 30 pixels apart instead of 32.
    auto y = [](int k) { return 80 + 30 * k; };
    ASSERT_TRUE(waitFor([&] {
        paint(info);
        // Waits to 0.02 because the rack voltage here is shown to two decimals.
        return std::fabs(rec.textAt(420, y(0)).toDouble() - rack().rackVoltage()) < 0.02;
    }));
    expectFields(info, "type 4 page 3",
        {
            { "rack voltage", 420, y(0), [&] { return rack().rackVoltage(); }, 2 },
            { "rack current", 420, y(1), [&] { return rack().current; }, 1 },
            { "SOC", 420, y(2), [&] { return std::round(rack().soc); }, 0 },
            { "SOH", 420, y(3), [&] { return std::round(rack().soh); }, 0 },
            { "max temperature", 420, y(4), [&] { return rack().tempMax; }, 1 },
            { "charge limit", 420, y(6), [&] { return rack().chargeLimit; }, 1 },
            { "discharge limit", 420, y(7), [&] { return rack().dischargeLimit; }, 1 },
        });
    expectText("type 4 page 3 caption", 120, y(2), "SOC(%)");
}

// BMS-A (both protocol versions) writes its units into the upward RTU slave: page 1 shows the
// units' state flags, page 2 their values, the 32-bit ones in the version's word order.
void PageValues::bmsARowsShowTheUnit(int type)
{
    start(type);
    // A fatal failure inside start() only returns from start(), so this helper stops itself here
    // before touching bmsA, which may be null.
    if (HasFatalFailure())
        return;
    showSub(5);
    auto y = [](int k) { return 80 + 32 * k; };
    // Flag 0 of unit 0 is raised; the wait below checks that this write has reached the page.
    bmsA->setFlag(0, 0, true);   // charge forbidden
    ASSERT_TRUE(waitFor([&] {
        paint(info);
        return rec.textAt(500, y(0)) == "有效";
    })) << "BMS-A page 1 shows " << rec.textAt(500, y(0)).toStdString();
    // All ten flag rows are checked against the simulator, the raised one and the nine left as
    // they were.
    for (int r = 0; r < 10; ++r)
        expectText(QString("BMS-A %1 flag %2").arg(type).arg(r), 500, y(r), bmsA->flag(0, r) ? "有效" : "无效");
    // The caption check is on row 9.
    expectText("BMS-A caption", 200, y(9), "主接触器闭合");

    showSub(5, 2);
    auto rack = [&] { return bmsA->snapshot(0); };
    ASSERT_TRUE(waitFor([&] {
        paint(info);
        // The first value seen on page 2, SOC, is waited for to 0.011, matching its two decimals.
        return std::fabs(rec.textAt(290, y(0)).toDouble() - rack().soc) < 0.011;
    })) << "BMS-A page 2 SOC " << rec.textAt(290, y(0)).toStdString();
    expectFields(info, type == 1 ? "BMS-A-1.2 page 2" : "BMS-A-1.4 page 2",
        {
            { "SOC", 290, y(0), [&] { return rack().soc; }, 2 },
            { "charged energy", 290, y(1), [&] { return bmsA->chargedKwh(0); }, 1 },
            { "discharged energy", 290, y(2), [&] { return bmsA->dischargedKwh(0); }, 1 },
            { "remaining capacity", 290, y(3), [&] { return rack().soc / 100 * rack().capacityAh; }, 1 },
            { "rack voltage", 290, y(4), [&] { return rack().rackVoltage(); }, 1 },
            { "rack current", 290, y(5), [&] { return rack().current; }, 1 },
            { "rack power", 290, y(6), [&] { return rack().power(); }, 1 },
            { "SOH", 290, y(7), [&] { return rack().soh; }, 1 },
            { "max cell voltage", 290, y(8), [&] { return rack().cellMax * 1000; }, 0 },
            { "min cell voltage", 620, y(0), [&] { return rack().cellMin * 1000; }, 0 },
            { "max temperature", 620, y(1), [&] { return rack().tempMax; }, 1 },
            { "min temperature", 620, y(2), [&] { return rack().tempMin; }, 1 },
            { "cycles", 620, y(3), [&] { return rack().cycles; }, 0 },
            { "charge limit", 620, y(6), [&] { return rack().chargeLimit; }, 0 },
            { "discharge limit", 620, y(7), [&] { return rack().dischargeLimit; }, 0 },
        });
    expectText("BMS-A caption", 20, y(0), "SOC(%)");
    expectText("BMS-A caption", 380, y(6), "充电限流(A)");
}

TEST_F(PageValues, BmsA12RowsShowTheUnit)
{
    bmsARowsShowTheUnit(1);
}

TEST_F(PageValues, BmsA14RowsShowTheUnit)
{
    bmsARowsShowTheUnit(2);
}

// The operation and control-mode pages' commands reach the simulated modules and take effect.
TEST_F(PageValues, OperationCommandsReachTheModulesAndTakeEffect)
{
    start(0);
    interface_Switch* ops = window->form()->findChild<interface_Switch*>();
    interface_CtrMod* mode = window->form()->findChild<interface_CtrMod*>();
    ASSERT_TRUE(ops && mode);
    std::vector<int> tips;
    QObject::connect(ops, &interface_Switch::sendcommond, [&](int code) { tips.push_back(code); });
    // Searches the module's whole log of writes for an exact record, so neither the order nor the
    // number of writes is checked.
    auto wrote = [&](int node, const std::string& line) {
        const std::vector<std::string> w = ac[node]->writes();
        return std::find(w.begin(), w.end(), line) != w.end();
    };

    // The stop runs synchronously: the answer, the write and the new run state are all checked
    // without waiting.
    QMetaObject::invokeMethod(ops, "on_btn_off_clicked", Qt::DirectConnection);
    EXPECT_EQ(tips, std::vector<int>{ 3 }) << "总关机 answered";
    EXPECT_TRUE(wrote(1, "6 4096 0"));
    EXPECT_EQ(ac[1]->runState(), AcModuleSim::Stopped);
    // The branch state is taken on the data thread, so that one has to be waited for.
    ASSERT_TRUE(waitFor([] { return dcacstate[20] == 26; })) << "branch state " << int(dcacstate[20]);
    showSub(0);
    paint(info);
    expectText("DC info after the stop", 365, 160, "0.0");
    expectText("DC info after the stop", 365, 200, "停机");

    tips.clear();
    QMetaObject::invokeMethod(ops, "on_btn_on_clicked", Qt::DirectConnection);
    // On start the answer code is again 3, and module 1 is Running straight after the click.
    EXPECT_EQ(tips, std::vector<int>{ 3 }) << "总开机 answered";
    EXPECT_EQ(ac[1]->runState(), AcModuleSim::Running);
    ASSERT_TRUE(waitFor([] { return dcacstate[20] == 23; }));

    tips.clear();
    QMetaObject::invokeMethod(ops, "on_btn_outgrid_clicked", Qt::DirectConnection);
    QMetaObject::invokeMethod(ops, "on_btn_clearfault_clicked", Qt::DirectConnection);
    QMetaObject::invokeMethod(ops, "on_btn_off_2_clicked", Qt::DirectConnection);
    QMetaObject::invokeMethod(ops, "on_btn_dc1_on_clicked", Qt::DirectConnection);
    QMetaObject::invokeMethod(ops, "on_btn_ingrid_clicked", Qt::DirectConnection);
    // Five clicks, five answers, each with code 3.
    EXPECT_EQ(tips, std::vector<int>(5, 3));
    EXPECT_TRUE(wrote(1, "6 4098 1")) << "off-grid";
    EXPECT_TRUE(wrote(1, "6 4097 1")) << "fault reset";
    EXPECT_TRUE(wrote(1, "6 4098 0")) << "grid-tied";
    // Checked after all five clicks, so module 1's final state is Running.
    EXPECT_EQ(ac[1]->runState(), AcModuleSim::Running) << "the branch start follows the AC stop";

    // Control modes: the converters' mode and dispatch points are written.
    mode->set_local_auto();
    mode->set_telecont();
    mode->set_local_hand();
    // Builds the record prefix from the decimal address PARAMETERS + 107; the three modes are
    // expected to write 1, 2 and 0.
    const std::string controlMode = "6 " + std::to_string(AcModuleSim::PARAMETERS + 107) + " ";
    EXPECT_TRUE(wrote(1, controlMode + "1"));
    EXPECT_TRUE(wrote(1, controlMode + "2"));
    EXPECT_TRUE(wrote(1, controlMode + "0"));
}

}
