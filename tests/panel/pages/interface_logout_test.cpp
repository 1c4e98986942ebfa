/*
 * Tests interface_LogOut, the records page of the frame, which builds its Tab_Logout only on
 * loadtab_delay. It passes on the tab's alarm and log widgets and its sendcommond signal, maps
 * list rows to tab indices, and passes progress codes on through fresh_down. Before the tab
 * exists, the getters return null and the refresh and row calls have no visible effect beyond
 * remembering the chosen row. The last test runs the alarm list inside the full Form.
 */
#include "interface_logout.h"

#include "form.h"
#include "globalvar.h"
#include "interface4_1.h"
#include "nametables.h"
#include "recordtestdata.h"
#include "runtimetree.h"
#include "tab_logout.h"
#include "widgettest.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <vector>

TEST(interface_LogOut, NothingBeforeTheRecordsTabExists)
{
    interface_LogOut page;
    EXPECT_EQ(page.objectName().toStdString(), "interface_LogOut");
    EXPECT_EQ(page.size(), QSize(796, 480));
    EXPECT_EQ(page.getwarwidget(), nullptr);
    EXPECT_EQ(page.getlogwidget(), nullptr);
    EXPECT_EQ(page.getslogwidget(), nullptr);
    // None of these calls needs the tab to exist, and the chosen row is kept for later.
    page.freshme();
    page.fresh_power_data();
    page.fresh_down(0, 18);
    page.change_sub_interface(2);
    EXPECT_EQ(page.shownSubPage(), 2);
}

TEST(interface_LogOut, RecordsTabMadeOnceAndRelayed)
{
    interface_LogOut page;
    page.loadtab_delay();
    Tab_Logout* tab = page.findChild<Tab_Logout*>();
    ASSERT_NE(tab, nullptr);
    // A second loadtab_delay finds the tab already there and does not build another.
    page.loadtab_delay();
    EXPECT_EQ(page.findChildren<Tab_Logout*>().size(), 1);
    EXPECT_EQ(page.getwarwidget(), tab->getwarwidget());
    EXPECT_EQ(page.getlogwidget(), tab->getlogwidget());
    EXPECT_EQ(page.getslogwidget(), tab->getslogwidget());

    std::vector<int> codes;
    QObject::connect(&page, &interface_LogOut::sendcommond, [&codes](int v) { codes.push_back(v); });
    emit tab->sendcommond(13);
    EXPECT_EQ(codes, std::vector<int> { 13 });

    // With isdownALLing at 0, code 21 for tab 5 puts the retry text in that tab's label_3.
    isdownALLing = 0;
    page.fresh_down(5, 21);
    EXPECT_EQ(tab->widget(5)->findChild<QLabel*>("label_3")->text().toStdString(), "请重试...");
}

TEST(interface_LogOut, RowsChooseTheTab)
{
    // Rows 0 and 1 share tab 6; the other rows map to tabs 7, 8, 4 and 5.
    struct Case { int row; int tab; } cases[] = {
        { 0, 6 }, { 1, 6 }, { 2, 7 }, { 3, 8 }, { 4, 4 }, { 5, 5 },
    };
    interface_LogOut page;
    page.loadtab_delay();
    Tab_Logout* tab = page.findChild<Tab_Logout*>();
    for (const Case& c : cases) {
        page.change_sub_interface(c.row);
        EXPECT_EQ(tab->showtype(), c.row);
        EXPECT_EQ(tab->currentIndex(), c.tab) << c.row;
        EXPECT_EQ(page.shownSubPage(), c.row);
    }
    // The two alarm rows share the list; the reload tells them apart.
    page.change_sub_interface(1);
    page.freshme();
    EXPECT_EQ(page.getwarwidget()->listMode(), 0);
    page.change_sub_interface(0);
    page.freshme();
    EXPECT_EQ(page.getwarwidget()->listMode(), 1);
}

TEST(interface_LogOut, AlarmHistoryInTheFrame)
{
    RuntimeTree tree(true);
    clearNameTables();
    loadDeviceNames(false);
    norvale::AlarmRecordFile alarms("../log/history.log", false);
    alarms.read();
    // Sixteen alarms spread over modules 101 to 104, with every third one closed at second 40 + i.
    for (int i = 0; i < 16; ++i) {
        ChargerFault f = recordtest::openAlarm(100 + i % 4 + 1, i % 10, i);
        alarms.set(&f);
        if (i % 3 == 0) {
            f = recordtest::closeAlarm(100 + i % 4 + 1, i % 10, 40 + i);
            alarms.set(&f);
        }
    }
    keyword_right = 3;
    Form form;
    form.resize(810, 435);
    form.getwarwidget()->setChargerFaultFile(&alarms);
    recordtest::OwnAlarmNames names(form.getwarwidget(), text_dcac_alarm, text_dcdc_alarm, text_sts_alarm);
    // Toolbar page 3 and item 1 select the ended alarm list inside the frame. Its newest entry is
    // alarm 15, closed at second 55 on module 100 + 15 % 4 + 1 = 104, hence AC #4.
    form.slot_toolbar(3);
    form.slot_itemindex(1);
    form.freshme();
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(recordtest::cell(form.getwarwidget(), 1, 1).toStdString(), " AC #4 直流过压");
    ASSERT_FALSE(saveArtifact(&form, "records_in_frame.png").isEmpty());
}
