/*
 * Tests the firmware-upgrade page of Tab_set: the file-name filters, importing a file from the
 * stick into tmp, choosing a type and ticking modules, and the start sequence. A start asks for a
 * code and confirmations before an UpgradeThread worker runs a pass. Upgrade builds on
 * SettingsPage and gives the DC view a failing result, so a started pass ends at once. HeldDevice
 * instead keeps the worker inside its first write so tests can act while a pass runs. The shared
 * Tab_set::Upgrading mark is checked before, during and after passes. Dialogs are answered by
 * timer-driven helpers, since every slot blocks in a modal exec.
 */
#include "settingspage.h"

#include "../frame/fakeupgradeengine.h"
#include "fiforelease.h"
#include "upgradethread.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <dirent.h>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Answers the keypad with text, then the boxes that follow.
struct KeyThenBoxes {
    // Members are built in declaration order, so the keypad answerer exists before the box
    // answerer; both must outlive the slot call they serve.
    KeyPadTyper typer;
    Boxes boxes;
    KeyThenBoxes(const char* code, std::vector<QMessageBox::StandardButton> answers)
        : typer(code)
        , boxes(std::move(answers))
    {
    }
};

struct Upgrade : SettingsPage {
    Upgrade()
    {
        attach();
        // The worker's first write is refused as "no file", so each pass ends at once.
        dc.settingResult = -3;
    }
    // Box 1 is named "checkBox", every other n "checkBox_n". The temporary string lives to the end
    // of the full expression, so its c_str() stays valid during the lookup.
    QCheckBox* box(int n) { return w<QCheckBox>(n == 1 ? "checkBox" : ("checkBox_" + std::to_string(n)).c_str()); }
    void chooseType(const char* type)
    {
        auto* combo = w<QComboBox>("comboBox_Type");
        // Setting the text first keeps currentText in step, since a programmatic change does not
        // emit activated; the slot is then invoked with the same text.
        combo->setCurrentText(type);
        QMetaObject::invokeMethod(&tab, "on_comboBox_Type_activated", Q_ARG(QString, QString(type)));
    }
    void tick(std::initializer_list<int> numbers)
    {
        // Unticks every module box first, the one the type choice ticks by default included, so
        // only the listed numbers stay ticked.
        for (QCheckBox* b : tab.moduleBoxes)
            b->setChecked(false);
        for (int n : numbers)
            box(n)->setChecked(true);
    }
    // Shows the imported file's name, or the no-file message when nothing of the type is in tmp.
    QString line() { return w<QLineEdit>("LineFileEdit")->text(); }
    // Starts with the code and confirms every question.
    QStringList start(const char* code = "905318")
    {
        // Three Yes answers cover the longest run of boxes: the confirmation, the warning that #15
        // must be upgraded alone, and the rack-stop question.
        KeyThenBoxes k(code, { QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Yes });
        slot("on_StartUpgradeButton_clicked");
        // join waits for the worker. processEvents then delivers what it posted to the tab, so the
        // end-of-pass boxes are answered and recorded before texts is returned.
        tab.upgradeThread->join();
        QCoreApplication::processEvents();
        return k.boxes.texts;
    }
};

// Answers the dialogs of a start as they open: the key pad gets the code, each box Yes (OK where
// it has no Yes), except dialog number cancelAt (0 the key pad, 1 the first box, ...), which is
// cancelled as a level drop cancels it. Keeps what each box said and the upgrade mark meanwhile.
struct StartDialogs {
    // The index of the dialog to cancel, counting the keypad as 0; -1 never matches, so every
    // dialog is answered.
    int cancelAt;
    int seen = 0;
    QStringList texts;
    std::vector<int> marks;
    // A QPointer turns null when its dialog is deleted. It keeps one dialog from being handled
    // twice across ticks while it is still open.
    QPointer<QDialog> last;
    QTimer timer;
    explicit StartDialogs(int cancel = -1)
        : cancelAt(cancel)
    {
        QObject::connect(&timer, &QTimer::timeout, [this]() {
            QDialog* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog == last)
                return;
            last = dialog;
            // seen counts every modal dialog met, keypad included, and also grows for a dialog
            // that is neither keypad nor box.
            const bool cancel = seen++ == cancelAt;
            if (KeyPad* pad = qobject_cast<KeyPad*>(dialog)) {
                // The code is always typed key by key; a cancelled keypad is then rejected instead
                // of confirmed, as a level drop would do.
                for (char c : std::string("905318"))
                    pad->buttonClicked(QString(QChar(c)));
                if (cancel)
                    pad->reject();
                else
                    pad->buttonClicked("ok");
                return;
            }
            QMessageBox* box = qobject_cast<QMessageBox*>(dialog);
            if (!box)
                return;
            texts << box->text();
            // Records the mark as each box appears, which shows whether the pass had already ended
            // it.
            marks.push_back(Tab_set::Upgrading);
            if (cancel)
                box->reject();
            else if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                yes->click();
            else
                box->button(QMessageBox::Ok)->click();
        });
        timer.start(5);
    }
};

// Runs a scandir-style filter on a name alone. The entry is zero-filled and strncpy copies at most
// one byte less than the field, so d_name stays terminated even for a long name.
bool matches(int (*filter)(const struct dirent*), const char* name)
{
    struct dirent e = {};
    strncpy(e.d_name, name, sizeof e.d_name - 1);
    return filter(&e) != 0;
}

} // namespace

TEST(Tab_set_upgrade, FileFiltersByName)
{
    struct Case {
        const char* name;
        bool ac, dc, u2, sts, monitor;
    };
    // "dcac_v3.HEX" counts for both AC and DC, the extension match ignores case, and ".hex" need
    // not end the name ("fw_ac.hex.old"). A .bin file matches nothing. The monitor filter is the
    // only case-sensitive one: "Monitor.tar.gz" fails.
    const Case cases[] = {
        { "dcac_v3.HEX", true, true, false, false, false },
        { "STS.hex", false, false, false, true, false },
        { "fw_ac.hex.old", true, false, false, false, false },
        { "u2_main.Hex", false, false, true, false, false },
        { "AC_fw.bin", false, false, false, false, false },
        { "x'$(reboot)`AC`.hex", true, false, false, false, false },
        { "monitor.tar.gz", false, false, false, false, true },
        { "Monitor.tar.gz", false, false, false, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(matches(Tab_set::selectAcFlies, c.name), c.ac);
        EXPECT_EQ(matches(Tab_set::selectDcFlies, c.name), c.dc);
        EXPECT_EQ(matches(Tab_set::selectU2Flies, c.name), c.u2);
        EXPECT_EQ(matches(Tab_set::selectStsFlies, c.name), c.sts);
        EXPECT_EQ(matches(Tab_set::selectMonitorFlies, c.name), c.monitor);
    }
}

TEST(Tab_set_upgrade, ImportsAlreadyInTmpNoneOneOrSeveral)
{
    const char* const noFile = "升级文件不存在,请从U盘导入!";
    {
        // With nothing of the type in tmp, choosing the type shows the no-file message in the
        // line.
        Upgrade p;
        p.chooseType("DCAC");
        EXPECT_EQ(p.line(), noFile);
    }
    {
        // A single file of the type is offered and kept in place.
        Upgrade p;
        p.tree.writeFile("tmp/DCAC_v1.hex", "x");
        p.chooseType("DCAC");
        EXPECT_EQ(p.line(), "DCAC_v1.hex");
        EXPECT_TRUE(p.tree.exists("tmp/DCAC_v1.hex"));
    }
    {
        // Several files of one type are ambiguous: all of that type are deleted, the case-mixed
        // "c_ac.HEX" included, while the DC file stays and the line falls back to the no-file
        // message.
        Upgrade p;
        for (const char* f : { "tmp/a_AC.hex", "tmp/b_AC.hex", "tmp/c_ac.HEX", "tmp/keep_DC.hex" })
            p.tree.writeFile(f, "x");
        p.chooseType("DCAC");
        EXPECT_EQ(p.line(), noFile);
        EXPECT_FALSE(p.tree.exists("tmp/a_AC.hex"));
        EXPECT_FALSE(p.tree.exists("tmp/c_ac.HEX"));
        EXPECT_TRUE(p.tree.exists("tmp/keep_DC.hex"));
    }
}

TEST(Tab_set_upgrade, ImportCopiesByFileCallsEvenANameWithShellSyntax)
{
    Upgrade p;
    const std::string name = "x'$(touch${IFS}pwned);`AC`.hex";
    p.chooseType("DCAC");
    {
        // Without dev/udisk the stick counts as absent and the only box asks for it.
        Boxes boxes;
        p.slot("on_ImportFileButton_clicked");
        EXPECT_EQ(boxes.texts, QStringList() << "请插入U盘");
    }
    p.tree.writeFile("dev/udisk", "");
    {
        Boxes boxes;
        p.slot("on_ImportFileButton_clicked");
        // With the stick present but holding no file of the type, the box says so and nothing
        // changes.
        EXPECT_EQ(boxes.texts, QStringList() << "U盘中没有DCAC的升级文件，请确认U盘是否存在文件！");
    }
    p.tree.writeFile("udisk/" + name, "firmware");
    p.tree.writeFile("tmp/old_AC.hex", "old");
    Boxes boxes;
    p.slot("on_ImportFileButton_clicked");
    // A successful import shows no box. The copy is byte-identical, the old AC file in tmp is
    // removed, and no command runs. So the name's quotes, $() and backticks never reach a shell,
    // and bin/pwned is never created.
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("|").toStdString();
    EXPECT_EQ(p.line(), QString::fromStdString(name));
    EXPECT_EQ(p.tree.readFile("tmp/" + name), "firmware");
    EXPECT_FALSE(p.tree.exists("tmp/old_AC.hex"));
    EXPECT_FALSE(p.tree.exists("bin/pwned"));
    EXPECT_EQ(p.tree.commands(), "");
    EXPECT_TRUE(p.w<QPushButton>("ImportFileButton")->isEnabled());
}

TEST(Tab_set_upgrade, FailedImportIsReportedAndNotShownAsImported)
{
    Upgrade p;
    p.tree.writeFile("dev/udisk", "");
    p.tree.writeFile("udisk/fw_AC.hex", "firmware");
    // A directory under the file's name in /tmp makes the copy fail, even for root.
    ::mkdir(p.tree.path("tmp/fw_AC.hex").c_str(), 0755);
    Boxes boxes;
    p.slot("on_ImportFileButton_clicked");
    EXPECT_EQ(boxes.texts, QStringList() << "升级文件导入失败，请重新导入");
    // The line must not name a file that failed to arrive in tmp.
    EXPECT_NE(p.line(), "fw_AC.hex");
}

TEST(Tab_set_upgrade, AnImportTakesOnlyARegularFileAndKeepsTheLastImportUntilThen)
{
    enum Make { REGULAR, FIFO, DEVICE_LINK, FILE_LINK, DIRECTORY, TOO_LARGE };
    struct Case {
        const char* name;
        const char* file;   // on the stick
        Make make;
        const char* said;   // the box, null for none
    };
    const Case cases[] = {
        { "regular file", "fw_AC.hex", REGULAR, nullptr },
        { "same name as the last import", "old_AC.hex", REGULAR, nullptr },
        { "name with a space", "fw AC.hex", REGULAR, "文件名不能有空格!" },
        { "FIFO", "dcac_x.hex", FIFO, "升级文件不是普通文件，不能导入!" },
        { "link to a device", "zero_AC.hex", DEVICE_LINK, "升级文件不是普通文件，不能导入!" },
        { "link to a file", "link_AC.hex", FILE_LINK, "升级文件不是普通文件，不能导入!" },
        { "directory", "dir_AC.hex", DIRECTORY, "升级文件不是普通文件，不能导入!" },
        { "too large", "big_AC.hex", TOO_LARGE, "升级文件超过16MB，不能导入!" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Upgrade p;
        p.tree.writeFile("dev/udisk", "");
        p.tree.writeFile("tmp/old_AC.hex", "old");
        p.chooseType("DCAC");
        ASSERT_EQ(p.line(), "old_AC.hex");
        // Full path on the stick; the links and the FIFO are made there directly with system
        // calls, not through the tree.
        const std::string onStick = p.tree.path("udisk/") + c.file;
        switch (c.make) {
        case REGULAR:
            p.tree.writeFile(std::string("udisk/") + c.file, "new");
            break;
        case FIFO:
            ASSERT_EQ(::mkfifo(onStick.c_str(), 0644), 0);
            break;
        case DEVICE_LINK:
            ASSERT_EQ(::symlink("/dev/zero", onStick.c_str()), 0);
            break;
        case FILE_LINK:
            p.tree.writeFile("bin/elsewhere.hex", "new");
            ASSERT_EQ(::symlink(p.tree.path("bin/elsewhere.hex").c_str(), onStick.c_str()), 0);
            break;
        case DIRECTORY:
            ASSERT_EQ(::mkdir(onStick.c_str(), 0755), 0);
            break;
        case TOO_LARGE:
            p.tree.writeFile(std::string("udisk/") + c.file, "");
            // One byte over FILE_MAX_BYTES; truncate extends the empty file without writing the
            // data.
            ASSERT_EQ(::truncate(onStick.c_str(), UpgradeThread::FILE_MAX_BYTES + 1), 0);
            break;
        }
        {
            FifoRelease release(onStick);
            Boxes boxes;
            p.slot("on_ImportFileButton_clicked");
            // The FIFO case would hang if the import opened the file to read it, and release
            // reports such a wait.
            EXPECT_FALSE(release.waited) << "the import waited on the file";
            EXPECT_EQ(boxes.texts.join("|").toStdString(), c.said ? c.said : "");
        }
        EXPECT_TRUE(p.w<QPushButton>("ImportFileButton")->isEnabled());
        DIR* d = opendir(p.tree.path("tmp").c_str());
        ASSERT_TRUE(d);
        std::vector<std::string> inTmp;
        while (const struct dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                inTmp.push_back(e->d_name);
        closedir(d);
        if (!c.said) {
            // An accepted import leaves exactly one file in tmp, the new one, even when it carries
            // the old file's name.
            EXPECT_EQ(p.line().toStdString(), c.file);
            EXPECT_EQ(inTmp, std::vector<std::string>{ c.file }) << "the last import goes once the new one is in";
            EXPECT_EQ(p.tree.readFile(std::string("tmp/") + c.file), "new");
            continue;
        }
        // A refused import changes nothing: the last import is still there to start.
        EXPECT_EQ(p.line().toStdString(), "old_AC.hex");
        EXPECT_EQ(inTmp, std::vector<std::string>{ "old_AC.hex" });
        EXPECT_EQ(p.tree.readFile("tmp/old_AC.hex"), "old");
        // A start after a refused import must still find the old file; its first worker write on
        // dc proves the pass began.
        const QStringList said = p.start();
        EXPECT_FALSE(said.contains("升级文件打开失败，请重新导入")) << said.join("|").toStdString();
        EXPECT_FALSE(p.dc.writes.empty()) << "the worker started on the last import";
    }
}

TEST(Tab_set_upgrade, TickedModulesBecomeAddressesOfTheirType)
{
    struct Case {
        const char* type;
        std::initializer_list<int> ticked;
        std::vector<int> addresses;
        int kind;
        const char* listed;
        bool aloneWarning;
    };
    // Addresses are 64 + module number, except DCDC at 128 + number. For example, ticked {3, 1}
    // gives {129, 131}, and the first box lists "1,3," in ascending order. Only DCAC #15 brings
    // the third, stand-alone warning box.
    const Case cases[] = {
        { "DCDC", { 3, 1 }, { 129, 131 }, 1, "升级模块编号为:1,3,", false },
        { "DCAC", { 15 }, { 79 }, 0, "升级模块编号为:15,", true },
        { "U2", { 11 }, { 75 }, 2, "升级模块编号为:11,", false },
        { "STS", { 12 }, { 76 }, 3, "升级模块编号为:12,", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Upgrade p;
        p.tree.writeFile("tmp/fw_" + std::string(c.type) + "_x.hex", "0123456789");
        p.chooseType(c.type);
        p.tick(c.ticked);
        const QStringList said = p.start();
        ASSERT_GE(said.size(), 2);
        EXPECT_TRUE(said[0].contains(c.listed)) << said[0].toStdString();
        EXPECT_EQ(said.size(), c.aloneWarning ? 3 : 2);
        EXPECT_EQ(p.tab.upgradeThread->upgradeModules(), c.addresses);
        EXPECT_EQ(p.tab.upgradeThread->upgradeKind(), c.kind);
        // The file holds 10 bytes, so the total is 10 per module: 20 for the two DCDC modules.
        EXPECT_EQ(p.tab.upgradeTotal, 10 * int(c.addresses.size()));
        ASSERT_FALSE(p.dc.writes.empty());
        // Whatever the type, the worker writes through the dc view, starting at the first address.
        EXPECT_EQ(p.dc.writes[0].module, c.addresses[0]) << "the worker works on the DC/DC link";
        EXPECT_EQ(Tab_set::Upgrading, 0) << "the end of the pass clears the mark";
        EXPECT_TRUE(p.w<QPushButton>("StartUpgradeButton")->isEnabled());
    }
}

TEST(Tab_set_upgrade, StartRefusals)
{
    struct Case {
        const char* name;
        const char* file;     // written into /tmp, null for none
        const char* content;
        const char* code;
        const char* said;
    };
    // "9053181" carries one digit too many and is refused like any wrong code. An existing but
    // empty file is refused apart from a missing one.
    const Case cases[] = {
        { "no file", nullptr, "", "905318", "升级文件不存在!" },
        { "wrong code", "fw_AC.hex", "x", "9053181", "升级密码输入错误!" },
        { "empty file", "fw_AC.hex", "", "905318", "升级文件为空文件，请重新导入" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Upgrade p;
        if (c.file)
            p.tree.writeFile(std::string("tmp/") + c.file, c.content);
        p.chooseType("DCAC");
        KeyThenBoxes k(c.code, { QMessageBox::Yes, QMessageBox::Yes });
        p.slot("on_StartUpgradeButton_clicked");
        ASSERT_FALSE(k.boxes.texts.isEmpty());
        EXPECT_EQ(k.boxes.texts.last(), c.said);
        // Every refusal leaves the worker not running, the mark at 0 and dc without writes.
        EXPECT_FALSE(p.tab.upgradeThread->isRunning());
        EXPECT_EQ(Tab_set::Upgrading, 0);
        EXPECT_TRUE(p.dc.writes.empty());
    }
    Upgrade p;
    p.tree.writeFile("tmp/fw_AC.hex", "x");
    p.chooseType("DCAC");
    p.tick({});
    Boxes boxes;
    p.slot("on_StartUpgradeButton_clicked");
    // With every box unticked, the start stops at its own box before asking for a code.
    EXPECT_EQ(boxes.texts, QStringList() << "没有选择模块!");
}

// Every end of a pass ends the upgrade mark, the stop because several modules answered for the
// all-modules address included; the mark ends before the box that says so, which may stay open.
TEST(Tab_set_upgrade, EveryEndOfAPassEndsTheMark)
{
    enum End { NoFile, ModuleFails, Success, SeveralAtBoot, SeveralAfterDecryption };
    struct Case {
        const char* name;
        End end;
        int module;                 // ticked, DCAC
        const char* lastBox;        // what the last box said
    };
    const char* const confirmLast = "升级会导致机架停机，是否确认升级？";
    const char* const several = "当前存在多个模块，已强制停止升级！升级15号时请移除其他模块的通信线,确保只有一个模块再进行升级!";
    const Case cases[] = {
        { "no file", NoFile, 2, confirmLast },
        { "the module fails", ModuleFails, 2, confirmLast },
        { "every step passes", Success, 2, "升级完成，请下电重启!" },
        { "several answer at boot", SeveralAtBoot, 15, several },
        { "several answer after decryption", SeveralAfterDecryption, 15, several },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Upgrade p;
        FakeUpgradeEngine engine;
        p.tab.setDeviceViews(&p.rtu, &p.tcp, &p.ac, &engine, &p.sts);
        // The engine addresses a DCAC module as 64 + its number, matching the addresses of the
        // previous test.
        const int address = 64 + c.module;
        engine.succeeds(address);
        switch (c.end) {
        // A prepare result of -3 reports the file as missing, so the pass ends before the engine
        // gets any setting.
        case NoFile: engine.prepareResult = -3; break;
        case ModuleFails: engine.script(address, 0, { -2 }); break;
        case Success: break;
        case SeveralAtBoot: engine.script(address, 7, { -2 }); break;
        case SeveralAfterDecryption: engine.script(address, 7, { 1, -2 }); break;
        }
        p.tree.writeFile("tmp/fw_AC.hex", "0123");
        p.chooseType("DCAC");
        p.tick({ c.module });

        StartDialogs dialogs;
        p.slot("on_StartUpgradeButton_clicked");
        // join takes a time limit and returns whether the worker finished, so a hung pass fails
        // the test instead of blocking it.
        ASSERT_TRUE(p.tab.upgradeThread->join(60000));
        // The worker has finished, but the mark still stands until processEvents delivers its end
        // to the tab.
        EXPECT_EQ(Tab_set::Upgrading, 1) << "the mark stood while the pass ran";
        EXPECT_FALSE(p.w<QPushButton>("StartUpgradeButton")->isEnabled());
        QCoreApplication::processEvents();

        EXPECT_EQ(engine.settings(2).empty(), c.end == NoFile) << "the engine started unless the file was missing";
        ASSERT_FALSE(dialogs.texts.isEmpty());
        EXPECT_EQ(dialogs.texts.last(), QString::fromUtf8(c.lastBox));
        // A pointer comparison is enough here, since lastBox is set from the same constant.
        if (c.lastBox == several) {
            // For the #15 stops, the mark had already dropped to 0 when the last box appeared.
            EXPECT_EQ(dialogs.marks.back(), 0) << "the mark ended before the box";
        }
        EXPECT_EQ(Tab_set::Upgrading, 0);
        EXPECT_TRUE(p.w<QPushButton>("StartUpgradeButton")->isEnabled());
    }
}

// A start whose key pad or question is cancelled, as a level drop cancels every open dialog,
// starts nothing, at each of its dialogs.
TEST(Tab_set_upgrade, AStartCancelledAtAnyDialogStartsNothing)
{
    struct Case {
        const char* name;
        int cancelAt;
        int module;
    };
    // Dialogs come in order: keypad 0, confirmation 1, then for #15 the stand-alone warning 2
    // before the rack-stop question 3; for other modules the rack stop is 2.
    const Case cases[] = {
        { "code typed on the key pad", 0, 2 },
        { "confirmation of type, modules and file", 1, 2 },
        { "#15 must be upgraded alone", 2, 15 },
        { "the rack stops", 2, 2 },
        { "the rack stops, after the #15 warning", 3, 15 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Upgrade p;
        p.tree.writeFile("tmp/fw_AC.hex", "0123");
        p.chooseType("DCAC");
        p.tick({ c.module });

        StartDialogs dialogs(c.cancelAt);
        p.slot("on_StartUpgradeButton_clicked");
        // Exactly cancelAt + 1 dialogs were seen, so nothing followed the cancelled one.
        EXPECT_EQ(dialogs.seen, c.cancelAt + 1) << "no dialog after the cancelled one";
        EXPECT_FALSE(p.tab.upgradeThread->isRunning());
        EXPECT_TRUE(p.dc.writes.empty());
        EXPECT_EQ(Tab_set::Upgrading, 0);
        EXPECT_TRUE(p.w<QPushButton>("StartUpgradeButton")->isEnabled());
    }
}

namespace {
// Holds the worker inside its first write until the test lets it go.
class HeldDevice : public PendingDevice {
public:
    std::promise<void> entered;
    std::shared_future<void> release;
    // Signals the test on entry, then blocks until the test releases it; the -3 result then ends
    // the pass at this first write.
    int setting(int module, int index, float value, int flag) override
    {
        entered.set_value();
        release.wait();
        PendingDevice::setting(module, index, value, flag);
        return -3;
    }
};

// Starts a pass of module 2 from tmp/fw_AC.hex, which holds text, on the held device; returns
// once the worker is held inside its first write.
void startHeldPass(Upgrade& p, HeldDevice& held, const std::string& text)
{
    p.tab.setDeviceViews(&p.rtu, &p.tcp, &p.ac, &held, &p.sts);
    p.tree.writeFile("tmp/fw_AC.hex", text);
    p.chooseType("DCAC");
    p.tick({ 2 });
    {
        // Module 2 brings no #15 warning, so two Yes answers suffice.
        KeyThenBoxes k("905318", { QMessageBox::Yes, QMessageBox::Yes });
        p.slot("on_StartUpgradeButton_clicked");
    }
    // Returns only once the worker sits inside its first write, so the pass is certainly running.
    held.entered.get_future().wait();
}
} // namespace

TEST(Tab_set_upgrade, NoSecondStartWhileAPassRuns)
{
    Upgrade p;
    HeldDevice held;
    std::promise<void> go;
    held.release = go.get_future().share();
    startHeldPass(p, held, "0123");
    EXPECT_EQ(Tab_set::Upgrading, 1);
    // The finish button frees the start button, but a start still waits for the pass.
    p.slot("on_UpgradeFinishButton_clicked");
    EXPECT_EQ(Tab_set::Upgrading, 0);
    p.tick({ 5 });
    {
        Boxes boxes;
        p.slot("on_StartUpgradeButton_clicked");
        EXPECT_EQ(boxes.texts, QStringList() << "正在升级，请等待本次升级结束!");
    }
    go.set_value();
    p.tab.upgradeThread->join();
    // The refused start did not replace the modules: the list stays {66} (64 + 2), not module 5's
    // 69.
    EXPECT_EQ(p.tab.upgradeThread->upgradeModules(), std::vector<int>{ 66 });
}

// While a pass runs, nothing the tab does removes or replaces its file: the import and the type
// choice refuse with a line, whoever calls them, also once the finish button has ended the mark
// while the worker is still inside its pass.
TEST(Tab_set_upgrade, NothingTouchesTheFileOfARunningPass)
{
    enum Action { IMPORT, SAME_TYPE, OTHER_TYPE };
    struct Case {
        const char* name;
        Action action;
        bool finishPressed;
    };
    const Case cases[] = {
        { "import of another file of the type", IMPORT, false },
        { "the type chosen again with two of its files in /tmp", SAME_TYPE, false },
        { "another type chosen", OTHER_TYPE, false },
        { "import after the finish button", IMPORT, true },
        { "the type chosen again after the finish button", SAME_TYPE, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Upgrade p;
        HeldDevice held;
        std::promise<void> go;
        held.release = go.get_future().share();
        p.tree.writeFile("dev/udisk", "");
        startHeldPass(p, held, "running");
        if (c.finishPressed)
            p.slot("on_UpgradeFinishButton_clicked");
        // The mark is 1 during the pass, or 0 once the finish button was pressed; no refused
        // action may change it.
        const int mark = Tab_set::Upgrading;
        EXPECT_EQ(mark, c.finishPressed ? 0 : 1);
        p.tree.writeFile("udisk/new_AC.hex", "new");
        p.tree.writeFile("tmp/other_AC.hex", "other");
        {
            Boxes boxes;
            switch (c.action) {
            case IMPORT: p.slot("on_ImportFileButton_clicked"); break;
            case SAME_TYPE: p.chooseType("DCAC"); break;
            case OTHER_TYPE: p.chooseType("DCDC"); break;
            }
            EXPECT_EQ(boxes.texts, QStringList() << "正在升级，请等待本次升级结束!");
        }
        // The running file is unchanged, the other file of the type survives, the stick's file is
        // not copied, and the line still names the running file.
        EXPECT_EQ(p.tree.readFile("tmp/fw_AC.hex"), "running");
        EXPECT_TRUE(p.tree.exists("tmp/other_AC.hex"));
        EXPECT_FALSE(p.tree.exists("tmp/new_AC.hex"));
        EXPECT_EQ(p.line(), "fw_AC.hex");
        // chooseType set the combo to "DCDC" before calling the slot, so the slot must have put it
        // back to the running file's type.
        EXPECT_EQ(p.w<QComboBox>("comboBox_Type")->currentText(), "DCAC") << "the type of the page's file";
        EXPECT_EQ(Tab_set::Upgrading, mark);
        EXPECT_TRUE(p.w<QPushButton>("ImportFileButton")->isEnabled());
        go.set_value();
        ASSERT_TRUE(p.tab.upgradeThread->join(60000));
        QCoreApplication::processEvents();
        // Once the held write returns and the pass ends, processing its events leaves the mark at
        // 0 in every case.
        EXPECT_EQ(Tab_set::Upgrading, 0);
    }
}

TEST(Tab_set_upgrade, SelectionModesAndBoxRules)
{
    Upgrade p;
    // DCAC opens in per-module mode with box 1 ticked and box 11, which does not belong to the
    // type, hidden.
    p.chooseType("DCAC");
    EXPECT_TRUE(p.w<QRadioButton>("radioButton_Module")->isChecked());
    EXPECT_TRUE(p.box(1)->isChecked());
    EXPECT_TRUE(p.box(11)->isHidden());

    p.slot("on_radioButton_All_clicked");
    // In all-modules mode boxes 1 to 10 are ticked and locked, and #15 is hidden.
    for (int n = 1; n <= 10; ++n) {
        EXPECT_TRUE(p.box(n)->isChecked()) << n;
        EXPECT_FALSE(p.box(n)->isEnabled()) << n;
    }
    EXPECT_TRUE(p.box(15)->isHidden());

    p.slot("on_radioButton_Module_clicked");
    p.box(4)->setChecked(true);
    p.box(15)->setChecked(true);
    // Ticking #15 unticks every other box. Ticking 3 afterwards unticks #15, so #15 never shares a
    // pass.
    p.slot("on_checkBox_15_clicked");
    for (QCheckBox* b : p.tab.moduleBoxes)
        EXPECT_EQ(b->isChecked(), b == p.box(15)) << b->text().toStdString();
    p.box(3)->setChecked(true);
    p.slot("on_checkBox_3_clicked");
    EXPECT_FALSE(p.box(15)->isChecked());

    // U2 uses boxes 11 and up, with 11 ticked by default and the DCAC boxes hidden. Ticking 14
    // clears 11, so only one U2 module is ticked at a time.
    p.chooseType("U2");
    EXPECT_TRUE(p.box(11)->isChecked());
    EXPECT_FALSE(p.box(14)->isHidden());
    EXPECT_TRUE(p.box(1)->isHidden());
    p.box(14)->setChecked(true);
    p.slot("on_checkBox_14_clicked");
    EXPECT_FALSE(p.box(11)->isChecked());

    p.chooseType("STS");
    // STS defaults to box 12 and hides 11.
    EXPECT_TRUE(p.box(12)->isChecked());
    EXPECT_TRUE(p.box(11)->isHidden());
}
