/*
 * Builds the panel's frame from a tool bar, the page form and a status bar, then prepares
 * everything in order. It loads the tables and texts, makes and opens every device, starts the
 * data thread, and only after that opens the watchdog. A one-second timer drives timeout_1s, which
 * does several jobs: it feeds the watchdog, counts idle seconds to darken the screen, shows the
 * alarm count and follows the mode register. In mode 2 it also supervises the upward links'
 * heartbeats and copies their registers into the settings. Settings live in the shared set array,
 * and each change is followed by savemonitorset. Touches seen by eventFilter reset the idle count
 * and silence the buzzer.
 */
#include "mymainwindow.h"
#include "certparamfile.h"
#include "localdatatable.h"
#include "backlightcontrol.h"
#include "bmsdata.h"
#include "configfile.h"
#include "datadeal.h"
#include "dcdcdata.h"
#include "dataexportdevice.h"
#include "devicedata.h"
#include "form.h"
#include "globalvar.h"
#include "htstatbar.h"
#include "interface4_1.h"
#include "interface4_2.h"
#include "interface4_5.h"
#include "iec104device.h"
#include "modbusacdcdata.h"
#include "modbusrtudevice.h"
#include "modbusstsdata.h"
#include "modbustcpdevice.h"
#include "monitorset.h"
#include "mytoolbar.h"
#include "nametables.h"
#include "paramline.h"
#include "racktable.h"
#include "syspath.h"
#include "tab_set.h"
#include "watchdog.h"
#include "writepoll.h"

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

// Bit mask handed to the devices as their last argument: bit 0 to the AC/DC and STS links, bit 1
// to the DC/DC link, bit 3 to the RTU slave, bit 4 to the TCP slave and the export link, bit 5 to
// IEC 104.
int debug = 0;

namespace {

// dialogCount grows by one per timer tick, so this many ticks is one day with a dialog left open
// past the idle limit.
const int kDialogDaySeconds = 86400;

// Upward register values mirrored into the settings; out-of-range values are not taken.
bool inRange(int v, int lo, int hi)
{
    // Both bounds are inclusive: inRange(247, 1, 247) is true, inRange(248, 1, 247) is false.
    return v >= lo && v <= hi;
}

int baudRow(int registerValue)
{
    // Inverse of the baud choice in init_device: 9600 gives row 1, and any other value gives row 0
    // (19200, or 0 from an unset register).
    return registerValue == 9600 ? 1 : 0;
}

} // namespace

// Every pointer starts null because the event filters go in before init_all makes the devices, and
// eventFilter, timeout_1s and the destructor test or free them.
MyMainWindow::MyMainWindow(QWidget* parent)
    : MyBaseDialog(parent)
    , acdc(nullptr)
    , stsdata(nullptr)
    , rtu(nullptr)
    , tcp(nullptr)
    , dataExport(nullptr)
    , iec104(nullptr)
    , dcdc(nullptr)
    , bms(nullptr)
    , acdcDevice(nullptr)
    , dcdcDevice(nullptr)
    , bmsDevice(nullptr)
    , backlight(nullptr)
    , watchdog(nullptr)
    , timer(nullptr)
    , datadeal(nullptr)
    , dialogCount(0)
    , levelInForce(0)
    , oldInstallation(false)
    , gridRows(0)
{
    setMinimumSize(800, 600);

    toolbar = new MyToolBar(this);
    m_form = new Form(this);
    statbar = new HTStatbar(this);
    toolbar->installEventFilter(this);
    m_form->installEventFilter(this);
    statbar->installEventFilter(this);
    // A touch on a page's own button or on a keypad never reaches those three: the buttons take
    // it. Every touch counts as activity, so the whole application is watched too.
    qApp->installEventFilter(this);

    layout = new QVBoxLayout(this);
    layout->addWidget(toolbar);
    layout->addWidget(m_form);
    layout->addWidget(statbar);
    layout->setContentsMargins(0, 0, 0, 2);
    layout->setSpacing(0);

    // The tool bar's page choice goes to the form; the form's level changes and commands come back
    // here; btnstate_changed is forwarded to the form as its own signal.
    connect(toolbar, SIGNAL(signal_toolbar(int)), m_form, SLOT(slot_toolbar(int)));
    connect(m_form, SIGNAL(user_changed(int)), this, SLOT(user_changed(int)));
    connect(m_form, SIGNAL(sendcommond(int)), this, SLOT(tip_show(int)));
    connect(this, SIGNAL(btnstate_changed(int)), m_form, SIGNAL(btnstate_changed(int)));

    watchdog = nullptr;
    oldInstallation = false;
    // All devices are made and opened before the watchdog starts, so a slow device open does not
    // run against the watchdog.
    init_all();

    // Fed once now and then once per tick in timeout_1s; if the event loop stalls, the feeding
    // stops with it.
    watchdog = new Watchdog("/dev/watchdog");
    watchdog->open();
    watchdog->feed();

    // Each tick repaints the window (update) and runs the supervision in timeout_1s.
    timer = new QTimer(this);
    timer->start(1000);
    connect(timer, SIGNAL(timeout()), this, SLOT(update()));
    connect(timer, SIGNAL(timeout()), this, SLOT(timeout_1s()));

    // Starts at level 0 through the full levelShown path, so levelInForce, the status bar and the
    // pages agree from the first frame.
    user_changed(0);
    telnetTcpHeart = 0;
    telnet485Heart = 0;
    dialogCount = 0;
}

void MyMainWindow::init_all()
{
    // Tables and texts come first; no device is made and no thread is started until both are
    // loaded.
    init_data();
    init_text();
    init_device();
}

void MyMainWindow::init_data()
{
    keyword_right = 0;
    backlight_count = 0;
    label_time_count = 0;
    label_time_set = 0;

    loadRackTable(set[22].value);

    clearModuleStates();
    clearNameTables();
    // Cleared before the read, so a failed open still leaves an all-zero schedule in memory.
    memset(localData, 0, sizeof localData);

    // The schedule table: a missing or short file becomes 4096 zero bytes.
    int fd = ::open("../log/localdata.dat", O_RDWR | O_CREAT | O_DSYNC, 0644);
    if (fd < 0) {
        printf("MyMainWindow::init_data cannot open ../log/localdata.dat\n");
        return;
    }
    // A short file is not used in part. For example, a file holding 1000 bytes reads n = 1000,
    // which is less than the table's size, so the whole table is zeroed and rewritten from offset
    // 0. The file is then full size at the next start.
    ssize_t n = ::read(fd, localData, sizeof localData);
    if (n < ssize_t(sizeof localData)) {
        memset(localData, 0, sizeof localData);
        lseek(fd, 0, SEEK_SET);
        if (::write(fd, localData, sizeof localData) != ssize_t(sizeof localData))
            printf("MyMainWindow::init_data cannot write ../log/localdata.dat\n");
    }
    ::close(fd);
    LocalDataTable::checkLoaded();
}

void MyMainWindow::init_text()
{
    checkoldversion();
    // set[55] may only be 0 or 1; any other value falls back to 0 and is saved before the
    // interface file is chosen with it.
    if (set[55].value != 0 && set[55].value != 1) {
        set[55].value = 0;
        savemonitorset();
    }
    // Only the value 1 selects English names; any other value selects the other language.
    const bool english = set[20].value == 1;
    loadDeviceNames(english);
    // Values above 3 fall back to 0 before loadInterfaceFile uses set[53].
    if (set[53].value > 3) {
        set[53].value = 0;
        savemonitorset();
    }
    // The number of rows the interface file gave; dealwithparmfile marks exactly these as loaded.
    gridRows = loadInterfaceFile(english, set[26].value, set[55].value, set[53].value);
    // Runs only when checkoldversion found indices 60, 61 and 70 all at zero.
    if (oldInstallation)
        dealwithparmfile();
}

void MyMainWindow::checkoldversion()
{
    // A missing file leaves oldInstallation false; indices absent from the file count as zero.
    FILE* fp = fopen("../conf-sts/param_0.ini", "r");
    if (!fp) {
        printf("cannot open sts param file\n");
        return;
    }
    float v60 = 0, v61 = 0, v70 = 0;
    char line[64];
    while (fgets(line, sizeof line, fp)) {
        int index = 0;
        float value = 0;
        if (!ParamLine::parse(line, &index, &value))
            continue;   // a damaged line costs only itself
        if (index == 60)
            v60 = value;
        else if (index == 61)
            v61 = value;
        else if (index == 70)
            v70 = value;
    }
    fclose(fp);
    // For example, a file holding only "60" at 0 leaves all three at zero, so the installation is
    // treated as old and set[53] is reset to 0.
    if (v60 == 0 && v61 == 0 && v70 == 0) {
        oldInstallation = true;
        set[53].value = 0;
        savemonitorset();
    }
}

void MyMainWindow::dealwithparmfile()
{
    // The rows the interface file gave at start-up, patched as a certification switch-over does.
    unsigned char loaded[UI_RZ_ROWS] = {};
    // For example, gridRows = 5 marks rows 0 to 4; a count above UI_RZ_ROWS is capped so the array
    // is never overrun.
    for (int r = 0; r < gridRows && r < UI_RZ_ROWS; ++r)
        loaded[r] = 1;
    // A positive result from patchAll shows the failure tip.
    if (CertParamFile::patchAll(uiRzData, loaded) > 0)
        setTipsNow(tr("设置失败"), 9);
}

void MyMainWindow::init_device()
{
    DeviceFactory* f = DeviceFactory::instance();

    // Address 13 on the first serial port at 19200 baud, 8N1. Made carries both the typed object
    // and its DeviceData view, and either may be null, which the checks below allow for.
    Made<ModbusAcDcData> ac = f->newAcDc(13, "/dev/ttySAC1", "19200,n,8,1", 300, debug & 1);
    acdc = ac.object;
    acdcDevice = ac.device;

    // set[26] picks the CAN rate: 4 gives 500000 with ext 0, 5 gives 125000, 7 gives 500000, and
    // any other value gives 250000; each of these other cases keeps ext at 1.
    int bitRate = 250000;
    int ext = 1;
    switch (set[26].value) {
    case 4: bitRate = 500000; ext = 0; break;
    case 5: bitRate = 125000; ext = 1; break;
    case 7: bitRate = 500000; ext = 1; break;
    default: break;
    }
    Made<BmsData> b = f->newBms("can1", bitRate, 2000, ext);
    bms = b.object;
    bmsDevice = b.device;
    // set[26] is written to BMS register 1001 before the link is opened.
    if (bmsDevice)
        bmsDevice->setting(0, 1001, float(set[26].value), 0);

    Made<DcdcData> dc = f->newDcdc("can0", 1000000, 800, (debug >> 1) & 1);
    dcdc = dc.object;
    dcdcDevice = dc.device;

    if (bmsDevice)
        bmsDevice->open();
    if (acdcDevice) {
        int r = acdcDevice->open();
        if (r < 0)
            qDebug("init dcacdata error %d", r);
    }
    if (dcdcDevice) {
        int r = dcdcDevice->open();
        if (r < 0)
            qDebug("init dcdcdata error %d", r);
    }

    // The STS address comes from set[50] in the high byte plus 1; for example, set[50] = 2 gives
    // 513.
    stsdata = f->newSts(set[50].value * 256 + 1, "/dev/ttySAC2", "19200,n,8,1", 800, debug & 1);
    if (stsdata) {
        int r = stsdata->open();
        if (r < 0)
            qDebug("init stsdata error %d", r);
    }

    // Out-of-range values are reset before any slave is made with them: the address must be 1 to
    // 247, set[13] 1 to 65535, and set[2] 0 or 1. The settings are then saved once.
    if (!inRange(set[8].value, 1, 247))
        set[8].value = 1;
    if (!inRange(set[13].value, 1, 65535))
        set[13].value = 1;
    if (set[2].value != 0 && set[2].value != 1)
        set[2].value = 0;
    savemonitorset();

    // set[2] = 1 means 9600 baud and anything else 19200; baudRow maps the register back the same
    // way.
    const int baud = set[2].value == 1 ? 9600 : 19200;
    rtu = f->newRtu(acdcDevice, dcdcDevice, stsdata, "/dev/ttySAC3", baud, BmsType == 2 ? 0 : 1, set[8].value, 0,
        (debug >> 3) & 1);
    if (rtu)
        rtu->open();
    // The TCP slave listens on port 502, the export link on 8010 and IEC 104 on 2404, using
    // set[13] as its address.
    tcp = f->newTcp(acdcDevice, dcdcDevice, stsdata, 502, set[8].value, 0, (debug >> 4) & 1);
    if (tcp)
        tcp->open();
    dataExport = f->newExport(acdcDevice, dcdcDevice, stsdata, 8010, 0, (debug >> 4) & 1);
    if (dataExport)
        dataExport->open();
    iec104 = f->newIec104(acdcDevice, dcdcDevice, stsdata, 2404, set[13].value, 0, (debug >> 5) & 1);
    if (iec104)
        iec104->open();

    // Both slaves start with what the settings hold: the supervisor mirrors these registers back
    // into the settings, so a register left at zero would overwrite them on the first tick.
    if (rtu) {
        // Register map shared with mirrorUpwardSettings: 420 holds set[27], 421 holds set[29], 422
        // holds set[28], 500 the baud, 1 the address, and both 0 and 100 hold the mode in set[1].
        rtu->setting(0, 420, float(set[27].value), 0);
        rtu->setting(0, 421, float(set[29].value), 0);
        rtu->setting(0, 422, float(set[28].value), 0);
        rtu->setting(0, 500, float(baud), 0);
        rtu->setting(0, 1, float(set[8].value), 0);
        rtu->setting(0, 505, float(set[26].value), 0);
        rtu->setting(0, 0, float(set[1].value), 0);
        rtu->setting(0, 100, float(set[1].value), 0);
    }
    if (tcp) {
        tcp->setting(0, 0, float(set[1].value), 0);
        tcp->setting(0, 420, float(set[27].value), 0);
        tcp->setting(0, 421, float(set[29].value), 0);
        tcp->setting(0, 422, float(set[28].value), 0);
        tcp->setting(0, 500, float(baud), 0);
        tcp->setting(0, 1, float(set[8].value), 0);
        tcp->setting(0, 100, float(set[1].value), 0);
    }

    // The data thread runs from here on, before the pages have their devices and before its
    // signals are connected.
    datadeal = f->newDataDeal();
    datadeal->setDeviceData(acdcDevice, dcdcDevice, stsdata, bmsDevice, rtu, tcp, set);
    datadeal->setAcDcData(acdc);
    datadeal->setModuleState(dcacstate, dcdcstate);
    datadeal->setDataName(text_dcac_status, text_dcdc_status, text_sts_status, text_dcac_alarm, text_dcdc_alarm,
        text_sts_alarm, text_dcac_analog, text_dcdc_analog, text_sts_analog, text_dcac_config, text_dcdc_config,
        text_sts_config);
    // The data thread starts only after setDeviceData and the name tables are in place; the log
    // starts after the thread.
    datadeal->start(QThread::InheritPriority);
    datadeal->startLog();

    // The backlight is opened and lit before the pages get their devices.
    backlight = new BackLightControl("/dev/backlight");
    backlight->openBK();
    backlight->bkOn();

    m_form->setDeviceData(acdc, dcdc, stsdata, bms, rtu, tcp, iec104);

    connect(datadeal, SIGNAL(sendcommond(int)), this, SLOT(tip_show(int)));
    connect(datadeal, SIGNAL(sendcommond(int,int)), m_form, SLOT(fresh_down(int,int)));
    connect(m_form, SIGNAL(sendcommond_udisk(int)), datadeal, SLOT(dealwithcommond(int)));

    // Each log page may be absent; those present get the record file and names of the data thread.
    if (INTERFACE4_1* alarms = m_form->getwarwidget()) {
        alarms->setChargerFaultFile(datadeal->getAlarmRecordFile());
        alarms->setAlarmName(text_dcac_alarm, text_dcdc_alarm, text_sts_alarm);
    }
    if (INTERFACE4_2* operations = m_form->getlogwidget()) {
        operations->setOperateRecordFile(datadeal->getOperateRecordFile());
        operations->setConfigName(text_dcac_config, text_dcdc_config, text_sts_config);
    }
    if (Interface4_5* statuses = m_form->getslogwidget()) {
        statuses->getStatusRecordFile(datadeal->getStatusRecordFile());
        statuses->setStatusName(text_dcac_status, text_dcdc_status, text_sts_status);
    }
}

MyMainWindow::~MyMainWindow()
{
    // What reads the devices ends first: the data thread, then the pages and their threads.
    delete datadeal;
    datadeal = nullptr;
    delete m_form;
    m_form = nullptr;
    // The upward stand-ins only hold the links; each link stops its own threads when freed.
    delete rtu;
    delete tcp;
    delete dataExport;
    delete iec104;
    rtu = nullptr;
    tcp = nullptr;
    dataExport = nullptr;
    iec104 = nullptr;
    delete stsdata;
    delete acdc;
    delete dcdc;
    delete bms;
    stsdata = nullptr;
    acdc = nullptr;
    dcdc = nullptr;
    bms = nullptr;
    // The DeviceData views belong to the objects just freed, so they are cleared with them; the
    // backlight and watchdog go last.
    acdcDevice = dcdcDevice = bmsDevice = nullptr;
    delete backlight;
    delete watchdog;
    backlight = nullptr;
    watchdog = nullptr;
}

int MyMainWindow::setAc(int module, int index, int value)
{
    // The int is passed on as a float; writeAndPoll's result is returned as it stands.
    return writeAndPoll(acdcDevice, module, index, float(value));
}

void MyMainWindow::user_changed(int level)
{
    keyword_right = level;
    toolbar->changeUser(level);
    levelShown();
}

void MyMainWindow::levelShown()
{
    // What a dialog was opened for (a key pad over a setting, a confirmation) was the higher
    // level's: it must not be finished after the level is gone.
    if (keyword_right < levelInForce)
        closeDialogs();
    levelInForce = keyword_right;
    statbar->user_changed(keyword_right);
    m_form->levelChanged(keyword_right, toolbar->shownButtons());
    toolbar->showPressed(m_form->shownPage());
}

void MyMainWindow::lock()
{
    // The automatic and remote modes take the panel from its user: the lock logs out first.
    if (set[1].value == 1 || set[1].value == 2)
        keyword_right = 0;
    toolbar->changelock(4001);
    levelShown();
}

void MyMainWindow::unlock()
{
    toolbar->changelock(4000);
    levelShown();
}

void MyMainWindow::tip_show(int code)
{
    // Codes 4, 4000 and 4001 change the lock as well as, or instead of, showing a tip; codes not
    // listed here are ignored.
    switch (code) {
    case 0: setTipsNow(tr("AC 通讯故障"), 9); break;
    case 1: setTipsNow(tr("DC 通讯故障"), 9); break;
    case 3: setTipsNow(tr("发送成功"), 3); break;
    case 4:
        setTipsNow(tr("发送失败"), 3);
        unlock();
        break;
    case 25: setTipsNow(tr("后台tcp通信异常"), 9); break;
    case 26: setTipsNow(tr("BMS通信异常"), 9); break;
    case 27: setTipsNow(tr("后台485通信异常"), 9); break;
    case 28: setTipsNow(tr("模块离线"), 9); break;
    case 4000: unlock(); break;
    case 4001: lock(); break;
    default: break;
    }
}

bool MyMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    const int t = event->type();
    // Press, move and tracking changes count as activity. The reset can be repeated, so a touch
    // seen by both the application filter and a widget's own filter does no harm. The event is
    // never swallowed here.
    if (t == QEvent::MouseButtonPress || t == QEvent::MouseMove || t == QEvent::MouseTrackingChange) {
        backlight_count = 0;
        if (backlight)
            backlight->bkOn();
        g_alarm_flag = 0;
        g_alarm_1s_count = 0;
        if (datadeal)
            datadeal->buzzoff();
        emit btnstate_changed(0);
    }
    return MyBaseDialog::eventFilter(watched, event);
}

void MyMainWindow::goDark()
{
    if (backlight)
        backlight->bkOff();
    // Nobody is at the panel any more: no unlock may give the last user's level back.
    oldkeyword = 0;
    user_changed(0);
    // The form is sent to page 8 and the tool bar shows that button pressed, so the next user
    // starts from the same page.
    m_form->slot_toolbar(8);
    toolbar->showPressed(8);
}

void MyMainWindow::closeDialogs()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        QDialog* dialog = qobject_cast<QDialog*>(w);
        // The main window itself is skipped; each other visible dialog is rejected, as a cancel.
        if (dialog && dialog != this && dialog->isVisible())
            dialog->reject();
    }
}

bool MyMainWindow::dialogOpen() const
{
    // Not the focus: with no window manager a closed key pad leaves it on no window at all.
    if (QApplication::activeModalWidget())
        return true;
    // Catches a visible modeless dialog too, which activeModalWidget does not report.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && qobject_cast<QDialog*>(w))
            return true;
    return false;
}

void MyMainWindow::timeout_1s()
{
    statbar->updateTime();
    toolbar->updateTip();

    // After 61 seconds the value is held at 100: 100 + 1 = 101 passes 60 and is set back to 100.
    g_autoUpgradeTimer += 1;
    if (g_autoUpgradeTimer > 60)
        g_autoUpgradeTimer = 100;

    backlight_count += 1;
    // set[0] is the idle limit in minutes; for example, 5 gives 300 ticks. backlight_count is
    // clamped to the limit so it stops growing. While an upgrade runs the screen stays lit; with
    // no dialog open the screen goes dark; with a dialog open the screen stays lit and dialogCount
    // runs instead.
    const int idleLimit = set[0].value * 60;
    if (backlight_count > idleLimit) {
        backlight_count = idleLimit;
        if (Tab_set::Upgrading == 1) {
            if (backlight)
                backlight->bkOn();
            dialogCount = 0;
        } else if (!dialogOpen()) {
            dialogCount = 0;
            backlight_count = 0;
            goDark();
            emit btnstate_changed(1);
        } else {
            if (backlight)
                backlight->bkOn();
            dialogCount += 1;
            // This is reached after the idle limit plus a further day of ticks with the dialog
            // still open.
            if (dialogCount > kDialogDaySeconds) {
                dialogCount = 0;
                // A dialog left open a day is cancelled as a level drop cancels it: a key press
                // would press its default button, the Yes of a question nobody answered.
                closeDialogs();
                goDark();
                backlight_count = 0;
            }
        }
    }

    if (watchdog)
        watchdog->feed();

    // With no data thread the count is 0, which clears the warning.
    const int alarms = datadeal ? datadeal->getAlarmSize() : 0;
    if (alarms > 0)
        toolbar->setWaring(true, alarms);
    else
        toolbar->setWaring(false, 0);

    // Heartbeats and register mirroring run only in mode 2.
    if (set[1].value == 2) {
        superviseHeartbeats();
        mirrorUpwardSettings();
    }

    if (tcp) {
        // Register 100 of the TCP slave carries a mode requested from outside. A new value from 0
        // to 2 is adopted, saved and shown, then written to register 0 of both slaves.
        const int mode = tcp->getStatus(0, 100);
        if (mode != set[1].value && inRange(mode, 0, 2)) {
            set[1].value = mode;
            savemonitorset();
            m_form->changeCtrlState(mode);
            if (rtu)
                rtu->setting(0, 0, float(mode), 0);
            tcp->setting(0, 0, float(mode), 0);
        }
    }

    m_form->freshme();
}

void MyMainWindow::superviseHeartbeats()
{
    // A converter counts as running when AC/DC status 53 is 1 or DC/DC status 0 is 1.
    auto converterRuns = [this]() {
        return (acdcDevice && acdcDevice->getStatus(0, 53) == 1) || (dcdcDevice && dcdcDevice->getStatus(0, 0) == 1);
    };
    // One row per upward link: its period in ticks (set[28] for TCP, set[29] for RTU), its tick
    // counter, its loss flag, its slave, its tip code and the state reported to the data thread.
    struct Link {
        int period;
        int* count;
        int* lostFlag;
        UpwardRegisterStore* server;
        int tip;
        int remoteState;
    } links[] = {
        { set[28].value, &telnetTcpHeart, &g_remoteoutTCPflag, tcp, 25, 1 },
        { set[29].value, &telnet485Heart, &g_remoteout485flag, rtu, 27, 0 },
    };
    for (Link& l : links) {
        // A period of 0 switches the check off and clears any earlier loss.
        if (l.period == 0) {
            *l.lostFlag = 0;
            continue;
        }
        *l.count += 1;
        // Reaching or passing the period checks: a period lowered below a running count must
        // not stop the checks.
        if (*l.count < l.period)
            continue;
        *l.count = 0;
        // A non-zero heartbeat means the link was heard; a null slave counts as lost.
        if (l.server && l.server->getHeart() != 0) {
            *l.lostFlag = 0;
            continue;
        }
        // On loss the tip is shown and the flag is set; a running converter is also shut down, and
        // the data thread is told which link lost contact.
        tip_show(l.tip);
        *l.lostFlag = 1;
        if (converterRuns()) {
            m_form->shut_down();
            if (datadeal)
                datadeal->monitorRemoteState(l.remoteState);
        }
    }

    // Bit 1 of g_acCrtlCmd follows the loss of either link and is written to AC register 67 only
    // when it changes. For example, 1 becomes 3 on a loss and goes back to 1 on recovery.
    const bool lost = g_remoteoutTCPflag || g_remoteout485flag;
    if (lost && !(g_acCrtlCmd & 2)) {
        g_acCrtlCmd |= 2;
        setAc(0, 67, g_acCrtlCmd);
    } else if (!lost && (g_acCrtlCmd & 2)) {
        g_acCrtlCmd &= ~2;
        setAc(0, 67, g_acCrtlCmd);
    }
}

void MyMainWindow::mirrorUpwardSettings()
{
    if (!tcp)
        return;
    struct Mirror {
        int reg;
        int setting;
    } timeouts[] = { { 420, 27 }, { 421, 29 }, { 422, 28 } };
    for (const Mirror& m : timeouts) {
        const int v = tcp->getStatus(0, m.reg);
        if (v != set[m.setting].value && inRange(v, 0, 600)) {
            set[m.setting].value = v;
            savemonitorset();
        }
    }
    // baudRow only yields 0 or 1, so no range check is needed here.
    const int row = baudRow(tcp->getStatus(0, 500));
    if (row != set[2].value) {
        set[2].value = row;
        savemonitorset();
    }
    // A new address from 1 to 247 is saved and written to register 1 of both slaves, so they keep
    // answering at the same address.
    const int address = tcp->getStatus(0, 1);
    if (address != set[8].value && inRange(address, 1, 247)) {
        set[8].value = address;
        savemonitorset();
        if (rtu)
            rtu->setting(0, 1, float(address), 0);
        tcp->setting(0, 1, float(address), 0);
    }
}
