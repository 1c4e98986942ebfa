/*
 * Tests the Form widget: slot_toolbar picks a page, and the tests check the current tab, the side
 * list's rows, and which rows are hidden. Hidden rows depend on keyword_right and on set[21],
 * set[24], set[26] and set[59]. Each test sets those globals before calling slot_toolbar, because
 * the list is checked right after that call. The fixture builds a fresh Form on a RuntimeTree and
 * finds the child pages by object name, so tests can ask each page which sub-page it shows. Later
 * tests give Tab_set FakeDevice views and check that an unapplied machine-type choice is dropped
 * on login or on leaving its page. They also cover relayed signals, record widgets and null
 * devices.
 */
#include "form.h"

#include "fakedevice.h"
#include "globalvar.h"
#include "interface4_1.h"
#include "interface4_2.h"
#include "interface4_5.h"
#include "interface_ctrmod.h"
#include "interface_energy.h"
#include "interface_login.h"
#include "interface_logout.h"
#include "interface_main.h"
#include "interface_switch.h"
#include "interface_sysinf.h"
#include "interface_sysset.h"
#include "monitorset.h"
#include "runtimetree.h"
#include "tab_logout.h"
#include "tab_set.h"
#include "tabwidget.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <vector>

namespace {

class FormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These globals live on from one test to the next, so each test starts at level 0 with the
        // five settings the tests touch set back to 0.
        keyword_right = 0;
        for (int i : { 1, 21, 24, 26, 59 })
            set[i].value = 0;
        // The form is built only after the globals are reset, since the tests check its list and
        // pages against those values.
        form = new Form;
        list = form->findChild<QListWidget*>();
        tabs = form->findChild<QTabWidget*>();
        sysinf = form->findChild<interface_SysInf*>("interface_sysinf");
        logout = form->findChild<interface_LogOut*>("interface_logout");
        sysset = form->findChild<interface_SysSet*>("interface_sysset");
        // The energy page is found under the object name "interface_ctrway", not under its class's
        // own name.
        energy = form->findChild<interface_Energy*>("interface_ctrway");
        ctrmod = form->findChild<interface_CtrMod*>("interface_ctrmod");
        // An ASSERT in SetUp ends the test before its body runs, so no test dereferences a missing
        // page.
        ASSERT_TRUE(list && tabs && sysinf && logout && sysset && energy && ctrmod);
    }
    // The pointers below point to children of the form, so they stay valid only until this delete.
    void TearDown() override { delete form; }

    // Returns the indexes of the rows that are not hidden, in ascending order. The tables compare
    // them as whole vectors, so a wrong extra row fails as loudly as a missing one.
    std::vector<int> visibleRows() const
    {
        std::vector<int> rows;
        for (int r = 0; r < list->count(); ++r)
            if (!list->isRowHidden(r))
                rows.push_back(r);
        return rows;
    }
    // Wraps a brace list in a vector, so it can go into EXPECT_EQ without the macro splitting it
    // at its commas.
    std::vector<int> rows(std::initializer_list<int> r) const { return std::vector<int>(r); }

    // Made before the form: its settings tabs keep their files in the working directory, and
    // their upgrade page deletes the upgrade files it finds in tmp/ but does not take.
    RuntimeTree tree;
    Form* form = nullptr;
    QListWidget* list = nullptr;
    QTabWidget* tabs = nullptr;
    interface_SysInf* sysinf = nullptr;
    interface_LogOut* logout = nullptr;
    interface_SysSet* sysset = nullptr;
    interface_Energy* energy = nullptr;
    interface_CtrMod* ctrmod = nullptr;
};

} // namespace

// Eight pages, one per tab, in the order slot_toolbar numbers them from 1. The tab bar stays
// hidden, so pages change only through the tool bar slot.
TEST_F(FormTest, PagesInTheirTabs)
{
    const char* names[] = { "interface_main", "interface_sysinf", "interface_logout", "interface_sysset",
        "interface_switch", "interface_ctrmod", "interface_ctrway", "interface_loginin" };
    ASSERT_EQ(tabs->count(), 8);
    EXPECT_NE(qobject_cast<TabWidget*>(tabs), nullptr);
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    for (int i = 0; i < 8; ++i) {
        QWidget* page = form->findChild<QWidget*>(names[i]);
        ASSERT_NE(page, nullptr) << names[i];
        // Uses isAncestorOf, not equality, because a page may sit inside another widget on its
        // tab.
        EXPECT_TRUE(tabs->widget(i)->isAncestorOf(page)) << names[i];
    }
    // Before any page is chosen, the side list is hidden. It is 120 pixels wide and takes no
    // focus.
    EXPECT_TRUE(list->isHidden());
    EXPECT_EQ(list->width(), 120);
    EXPECT_EQ(list->focusPolicy(), Qt::NoFocus);
}

// A table of page, level and settings cases. Tab index is page minus 1; count is the number of
// rows, and visible lists the rows left shown. For example, "settings level 3 no switch" shows all
// ten rows except 6, and "DC through AC/DC" at the same level drops row 8 instead.
TEST_F(FormTest, VisibleRowsByLevelAndSettings)
{
    struct Case {
        const char* name;
        int page, level, noSwitch, dcViaAc, battery, strategy;
        int count;
        std::vector<int> visible;
    } cases[] = {
        { "settings level 3 flat", 4, 3, 0, 0, 0, 0, 10, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
        { "settings level 3 no switch", 4, 3, 1, 0, 0, 0, 10, { 0, 1, 2, 3, 4, 5, 7, 8, 9 } },
        { "settings level 3 DC through AC/DC", 4, 3, 0, 1, 0, 0, 10, { 0, 1, 2, 3, 4, 5, 6, 7, 9 } },
        { "settings level 2 folded", 4, 2, 0, 0, 0, 0, 10, { 0, 1 } },
        { "settings level 1 folded", 4, 1, 1, 1, 0, 0, 10, { 0, 1 } },
        { "info level 1 bare cabinet", 2, 1, 0, 0, 0, 0, 9, { 0, 1, 2, 3, 4 } },
        { "info level 0 with battery", 2, 0, 0, 0, 1, 0, 9, { 0, 1, 2, 3, 4, 5 } },
        { "info level 2 with battery", 2, 2, 0, 0, 1, 0, 9, { 0, 1, 2, 3, 4, 5, 6, 7, 8 } },
        { "info level 3 no switch", 2, 3, 1, 0, 1, 0, 9, { 0, 1, 4, 5, 6, 7 } },
        { "info level 3 DC through AC/DC", 2, 3, 0, 1, 1, 0, 9, { 0, 1, 2, 3, 4, 5, 6, 8 } },
        { "logs level 0", 3, 0, 0, 0, 0, 0, 6, { 0, 1, 2, 3 } },
        { "logs level 2", 3, 2, 0, 0, 0, 0, 6, { 0, 1, 2, 3, 5 } },
        { "logs level 3", 3, 3, 0, 0, 0, 0, 6, { 0, 1, 2, 3, 4, 5 } },
        { "peak shaving level 1", 7, 1, 0, 0, 0, 0, 7, { 0, 1, 2, 5 } },
        { "peak shaving level 2", 7, 2, 0, 0, 0, 0, 7, { 0, 1, 2, 3, 4, 5, 6 } },
        { "PV-storage level 2", 7, 2, 0, 0, 0, 1, 7, { 0, 1, 5, 6 } },
        { "PV-storage level 1", 7, 1, 0, 0, 0, 1, 7, { 0, 1, 5 } },
        { "DC schedule level 3", 7, 3, 0, 0, 0, 2, 7, { 0, 2, 3, 4, 5, 6 } },
        { "DC schedule level 1", 7, 1, 0, 0, 0, 2, 7, { 0, 2, 5 } },
        { "unknown strategy level 1", 7, 1, 0, 0, 0, 9, 7, { 0, 1, 2, 5 } },
        { "home", 1, 3, 0, 0, 0, 0, 0, {} },
        { "operation", 5, 3, 0, 0, 0, 0, 0, {} },
        { "control mode", 6, 3, 0, 0, 0, 0, 0, {} },
        { "login", 8, 0, 0, 0, 0, 0, 0, {} },
    };
    // All cases share one form. Each slot_toolbar call rebuilds the list from the globals set just
    // before it, so a case does not depend on the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        keyword_right = c.level;
        set[21].value = c.noSwitch;
        set[24].value = c.dcViaAc;
        set[26].value = c.battery;
        set[59].value = c.strategy;
        form->slot_toolbar(c.page);
        EXPECT_EQ(tabs->currentIndex(), c.page - 1);
        EXPECT_EQ(list->count(), c.count);
        // Pages with no rows (home, operation, control mode, login) hide the list altogether.
        EXPECT_EQ(list->isHidden(), c.count == 0);
        EXPECT_EQ(visibleRows(), c.visible);
        if (c.count > 0) {
            // Entering a page selects row 0. Every item is 50x40 and centred, which is checked on
            // the first item.
            EXPECT_EQ(list->currentRow(), 0);
            EXPECT_EQ(list->item(0)->sizeHint(), QSize(50, 40));
            EXPECT_EQ(list->item(0)->textAlignment(), int(Qt::AlignCenter));
        }
    }
}

// The same row index gets a different caption by level. At level 3, row 1 is machine-type
// selection and row 9 is the upgrade module. At level 1, row 1 becomes the folded
// advanced-settings header and row 9 the DC diagnosis row.
TEST_F(FormTest, SettingsCaptionsByLevel)
{
    keyword_right = 3;
    form->slot_toolbar(4);
    EXPECT_EQ(list->item(1)->text(), QString::fromUtf8("机型选择"));
    EXPECT_EQ(list->item(9)->text(), QString::fromUtf8("升级模块"));
    keyword_right = 1;
    form->slot_toolbar(4);
    EXPECT_EQ(list->item(1)->text(), QString::fromUtf8("▲高级设置"));
    EXPECT_EQ(list->item(9)->text(), QString::fromUtf8("DC诊断"));
}

// A row's index and the sub-page it shows can differ. On settings at level 2, the folded header
// takes row 1 and shows no page, so row 2 shows sub-page 1 and row 9 shows sub-page 8.
TEST_F(FormTest, RowsReachTheirPages)
{
    struct Case { const char* name; int page; int level; int row; int expect; } cases[] = {
        { "info row 8", 2, 3, 8, 8 },
        { "logs row 5", 3, 3, 5, 5 },
        { "settings level 3 row 9", 4, 3, 9, 9 },
        { "settings level 2 row 9 is DC debug", 4, 2, 9, 8 },
        { "settings level 2 row 2 is cabinet type", 4, 2, 2, 1 },
        { "strategy row 6", 7, 3, 6, 6 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        keyword_right = c.level;
        form->slot_toolbar(c.page);
        list->setCurrentRow(c.row);
        // Stays -2 only if a case names a page the switch below does not handle.
        int got = -2;
        switch (c.page) {
        case 2: got = sysinf->shownSubPage(); break;
        case 3: got = logout->shownSubPage(); break;
        case 4: got = sysset->shownSubPage(); break;
        case 7: got = energy->shownSubPage(); break;
        }
        EXPECT_EQ(got, c.expect);
    }
}

// Pressing the same tool bar button again goes back to sub-page 0, even though row 4 was shown.
TEST_F(FormTest, EnteringAPageShowsItsFirstRow)
{
    keyword_right = 3;
    form->slot_toolbar(2);
    list->setCurrentRow(4);
    form->slot_toolbar(2); // the same button again
    EXPECT_EQ(sysinf->shownSubPage(), 0);
    // Set to a non-zero value first, so the test can see that a row change sets backlight_count to
    // 0.
    backlight_count = 30;
    list->setCurrentRow(3);
    EXPECT_EQ(backlight_count, 0);
}

// On the strategy page, rows 2, 3 and 4 each set the schedule editor mode to their own row number.
TEST_F(FormTest, ScheduleRowsSetTheEditorMode)
{
    keyword_right = 3;
    form->slot_toolbar(7);
    for (int row : { 2, 3, 4 }) {
        list->setCurrentRow(row);
        EXPECT_EQ(energy->scheduleMode(), row);
    }
}

// At level 1, the advanced settings stay folded behind header row 1. Only slot_item, as an item
// click, toggles them. Unfolding shows rows 2 to 7 and moves to row 2 (sub-page 1). Folding again
// goes back to row 0 and sub-page 0.
TEST_F(FormTest, FoldedAdvancedSettings)
{
    keyword_right = 1;
    set[21].value = 0;
    form->slot_toolbar(4);
    EXPECT_EQ(sysset->shownSubPage(), 0);

    list->setCurrentRow(1); // the fold row itself forwards nothing
    EXPECT_EQ(sysset->shownSubPage(), 0);

    // Called directly, the way a click on the item would call it, because setCurrentRow alone did
    // not unfold.
    form->slot_item(list->item(1));
    EXPECT_EQ(list->item(1)->text(), QString::fromUtf8("▼高级设置"));
    EXPECT_EQ(visibleRows(), rows({ 0, 1, 2, 3, 4, 5, 6, 7 }));
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_EQ(sysset->shownSubPage(), 1);

    form->slot_item(list->item(1));
    EXPECT_EQ(list->item(1)->text(), QString::fromUtf8("▲高级设置"));
    EXPECT_EQ(visibleRows(), rows({ 0, 1 }));
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(sysset->shownSubPage(), 0);
}

// At level 2 with set[21] on, unfolding shows every row but 7.
TEST_F(FormTest, UnfoldingAtLevel2WithoutSwitch)
{
    keyword_right = 2;
    set[21].value = 1;
    form->slot_toolbar(4);
    form->slot_item(list->item(1));
    EXPECT_EQ(visibleRows(), rows({ 0, 1, 2, 3, 4, 5, 6, 8, 9 }));
    form->slot_item(list->item(6)); // "直流参数" only writes a line
    EXPECT_EQ(visibleRows(), rows({ 0, 1, 2, 3, 4, 5, 6, 8, 9 }));
}

// For each page with rows, clearing the list reports row -1, and passing -1 on leaves the page on
// the sub-page it showed, 3 here.
TEST_F(FormTest, ClearedListForwardsNoRow)
{
    keyword_right = 3;
    for (int page : { 2, 3, 4, 7 }) {
        SCOPED_TRACE(page);
        form->slot_toolbar(page);
        list->setCurrentRow(3);
        list->clear(); // reports row -1
        form->slot_itemindex(-1);
        int got = page == 2 ? sysinf->shownSubPage() : page == 3 ? logout->shownSubPage()
            : page == 4 ? sysset->shownSubPage() : energy->shownSubPage();
        EXPECT_EQ(got, 3);
    }
}

// slot_hidesome does nothing while another page is current: rows and schedule mode stay as they
// were. On the energy page, the page's own sinal_hidesome signal reaches the form. Strategy 1
// hides rows 2 to 4, strategy 2 hides row 1 and sets mode 2, an unknown strategy 7 leaves the rows
// as they were, and 0 shows them all again.
TEST_F(FormTest, StrategyChangeHidesRowsOnlyOnTheEnergyPage)
{
    keyword_right = 3;
    set[59].value = 0;
    form->slot_toolbar(2);
    // Gives the energy page schedule mode 3, so the check below can show that the form's slot did
    // not touch it.
    energy->change_sub_interface(3);
    const std::vector<int> before = visibleRows();
    for (int strategy : { 0, 1, 2 })
        form->slot_hidesome(strategy);
    EXPECT_EQ(visibleRows(), before);
    EXPECT_EQ(energy->scheduleMode(), 3);

    form->slot_toolbar(7);
    emit energy->sinal_hidesome(1);
    EXPECT_EQ(visibleRows(), rows({ 0, 1, 5, 6 }));
    emit energy->sinal_hidesome(2);
    EXPECT_EQ(visibleRows(), rows({ 0, 2, 3, 4, 5, 6 }));
    EXPECT_EQ(energy->scheduleMode(), 2);
    emit energy->sinal_hidesome(7);
    EXPECT_EQ(visibleRows(), rows({ 0, 2, 3, 4, 5, 6 }));
    emit energy->sinal_hidesome(0);
    EXPECT_EQ(visibleRows(), rows({ 0, 1, 2, 3, 4, 5, 6 }));
}

// Below level 2, returning to strategy 0 shows row 2 again, but rows 3 and 4 stay hidden.
TEST_F(FormTest, StrategyChangeKeepsPriceRowsBelowLevel2)
{
    keyword_right = 1;
    set[59].value = 1;
    form->slot_toolbar(7);
    EXPECT_EQ(visibleRows(), rows({ 0, 1, 5 }));
    form->slot_hidesome(0);
    EXPECT_EQ(visibleRows(), rows({ 0, 1, 2, 5 }));
}

// The diagram's timer runs every 200 ms while page 1 is shown and stops when another page is
// chosen.
TEST_F(FormTest, DiagramRepaintsOnlyWhileShown)
{
    QTimer* timer = form->findChild<interface_Main*>("interface_main")->findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    form->slot_toolbar(1);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 200);
    form->slot_toolbar(2);
    EXPECT_FALSE(timer->isActive());
}

// Page numbers 0 and 9 fall outside 1 to 8. The form stays on page 3 (tab 2) with its six rows.
TEST_F(FormTest, PageNumberOutsideTheBarChangesNothing)
{
    form->slot_toolbar(3);
    form->slot_toolbar(0);
    form->slot_toolbar(9);
    EXPECT_EQ(tabs->currentIndex(), 2);
    EXPECT_EQ(list->count(), 6);
}

// Checks which child signals the form re-emits. Tab_set, interface_Switch and changeCtrlState all
// feed sendcommond, in call order. changeCtrlState(2) and (0) add 4001 and 4000, and the first
// radio button of the control-mode page ends up checked. Tab_Logout feeds sendcommond_udisk.
// setCtrlDisable(0) disables radioButton_3, and setCtrlDisable(4) enables it again.
TEST_F(FormTest, SignalsRelayed)
{
    std::vector<int> users, tips, exports;
    QObject::connect(form, &Form::user_changed, [&users](int v) { users.push_back(v); });
    QObject::connect(form, &Form::sendcommond, [&tips](int v) { tips.push_back(v); });
    QObject::connect(form, &Form::sendcommond_udisk, [&exports](int v) { exports.push_back(v); });

    emit form->findChild<interface_login*>("interface_loginin")->user_changed(3);
    emit form->findChild<Tab_set*>()->sendcommond(3);
    emit form->findChild<interface_Switch*>("interface_switch")->sendcommond(4);
    emit form->findChild<Tab_Logout*>()->sendcommond(7);
    form->changeCtrlState(2);
    form->changeCtrlState(0);

    EXPECT_EQ(users, std::vector<int> { 3 });
    EXPECT_EQ(tips, (std::vector<int> { 3, 4, 4001, 4000 }));
    EXPECT_EQ(exports, std::vector<int> { 7 });
    EXPECT_TRUE(ctrmod->findChild<QRadioButton*>("radioButton")->isChecked());

    form->setCtrlDisable(0);
    EXPECT_FALSE(ctrmod->findChild<QRadioButton*>("radioButton_3")->isEnabled());
    form->setCtrlDisable(4);
    EXPECT_TRUE(ctrmod->findChild<QRadioButton*>("radioButton_3")->isEnabled());
}

// Another user logs in at the same level: what the last one chose on the machine-type page and
// did not apply is dropped, and the next refresh shows what the devices hold.
TEST_F(FormTest, LoginDropsTheLastUsersUnappliedMachineType)
{
    // Fake device views for Tab_set. A 0 is placed under the key this test expects the frequency
    // box's refresh to read.
    FakeDevice rtu, tcp, ac, dc, sts;
    sts.config[{ 0, 43 }] = 0;
    Tab_set* tab = form->findChild<Tab_set*>();
    interface_login* login = form->findChild<interface_login*>("interface_loginin");
    ASSERT_TRUE(tab && login);
    tab->setDeviceViews(&rtu, &tcp, &ac, &dc, &sts);
    // Level 4 lets the settings page show the machine-type sub-page, selected below as sub-page 1.
    keyword_right = 4;
    sysset->change_sub_interface(1);
    sysset->freshme();
    QComboBox* frequency = tab->findChild<QComboBox*>("comboBox_36");
    ASSERT_EQ(frequency->currentIndex(), 0);
    frequency->setCurrentIndex(1);
    // setCurrentIndex alone does not emit QComboBox::activated, so the slot a user's pick would
    // run is invoked by hand to mark the choice as unapplied.
    QMetaObject::invokeMethod(tab, "on_comboBox_36_activated", Q_ARG(int, 1));
    // A refresh keeps the unapplied choice, so the check after the login below shows the login
    // dropped it.
    sysset->freshme();
    ASSERT_EQ(frequency->currentIndex(), 1);

    // The main window hands every login down to the pages.
    emit login->user_changed(4);
    // The same level as before is passed on, so the drop comes from the login itself, not from a
    // change of level.
    form->levelChanged(4, 0xff);
    sysset->freshme();
    EXPECT_EQ(frequency->currentIndex(), 0);
    // Nothing was applied, so the switch view got no writes.
    EXPECT_TRUE(sts.writes.empty());
}

// A choice not applied ends with the visit: back on the machine-type page, before any refresh,
// it shows what the devices hold again, and that is what an apply would send.
TEST_F(FormTest, LeavingTheMachineTypePageDropsItsChoicesAtOnce)
{
    FakeDevice rtu, tcp, ac, dc, sts;
    sts.config[{ 0, 43 }] = 0;
    // The AC view holds 5 under the key whose value lineEdit_3 shows once the typed "99" is
    // dropped.
    ac.config[{ 0, 126 }] = 5;
    Tab_set* tab = form->findChild<Tab_set*>();
    ASSERT_NE(tab, nullptr);
    tab->setDeviceViews(&rtu, &tcp, &ac, &dc, &sts);
    keyword_right = 4;
    sysset->change_sub_interface(1);
    sysset->freshme();
    QComboBox* frequency = tab->findChild<QComboBox*>("comboBox_36");
    QLineEdit* word = tab->findChild<QLineEdit*>("lineEdit_3");
    frequency->setCurrentIndex(1);
    QMetaObject::invokeMethod(tab, "on_comboBox_36_activated", Q_ARG(int, 1));
    word->setText("99");
    ASSERT_EQ(frequency->currentIndex(), 1);

    // Leaving for sub-page 0 and coming back, with no freshme in between, already shows the device
    // values and clears machTypeDirty.
    sysset->change_sub_interface(0);
    sysset->change_sub_interface(1);
    EXPECT_EQ(frequency->currentIndex(), 0);
    EXPECT_EQ(word->text(), "5");
    EXPECT_EQ(tab->machTypeDirty, 0);
    EXPECT_TRUE(sts.writes.empty());
}

// The form's getters return the record widgets found by object name inside Tab_Logout.
// fresh_down(4, 19) leaves isdownALLing at 1, and fresh_down(0, 18) sets it to 0.
TEST_F(FormTest, RecordWidgetsAndExportProgress)
{
    Tab_Logout* tab = form->findChild<Tab_Logout*>();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(form->getwarwidget(), tab->findChild<INTERFACE4_1*>("waring"));
    EXPECT_EQ(form->getlogwidget(), tab->findChild<INTERFACE4_2*>("wlog"));
    EXPECT_EQ(form->getslogwidget(), tab->findChild<Interface4_5*>("slog"));
    EXPECT_NE(form->getwarwidget(), nullptr);

    isdownALLing = 1;
    form->fresh_down(4, 19);
    EXPECT_EQ(isdownALLing, 1);
    form->fresh_down(0, 18);
    EXPECT_EQ(isdownALLing, 0);
}

TEST_F(FormTest, NullDevicesAreAccepted)
{
    form->setDeviceData(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    form->shut_down();
    // Without devices every page still opens with its list, and refreshing it reads nothing.
    const int rowsOf[9] = { 0, 0, 9, 6 };
    for (int page = 1; page <= 8; ++page) {
        form->slot_toolbar(page);
        form->freshme();
        EXPECT_EQ(tabs->currentIndex(), page - 1) << page;
        if (page <= 3) {
            EXPECT_EQ(list->count(), rowsOf[page]) << page;
        }
    }
}
