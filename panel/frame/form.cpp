/*
 * Builds the side-list rows for each tool-bar page, hides rows by the user level in keyword_right
 * and by entries of set[], and passes a chosen row to the shown page's change_sub_interface.
 * slot_toolbar clears and refills the list, records the level it was built for, then calls
 * hideSome for the page's hiding rules; on page 7 applyStrategy then shows or hides the strategy
 * rows, and slot_hidesome applies it again whenever the energy page reports a strategy.
 * levelChanged rebuilds the list when the level differs from the one it was built for, or leaves a
 * page that is no longer offered. freshme refreshes only the shown page, but always feeds the
 * power data and the curves.
 */
#include "form.h"
#include "ui_form.h"

#include "globalvar.h"
#include "monitorset.h"

#include <QPaintEvent>
#include <QPainter>

#include <stdio.h>

namespace {
// Tab indices are tool-bar page numbers minus one, so kTabEnergy (6) is page 7 and kTabLogin (7)
// is page 8.
enum { kTabMain, kTabSysInf, kTabLogOut, kTabSysSet, kTabSwitch, kTabCtrMod, kTabEnergy, kTabLogin };

// The tool-bar pages with rows in the side list.
bool hasSideList(int page)
{
    return page == 2 || page == 3 || page == 4 || page == 7;
}
}

Form::Form(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::Form)
{
    ui->setupUi(this);
    // The list stays hidden until slot_toolbar picks a page that has rows.
    ui->listWidget->hide();
    ui->interface_logout->loadtab_delay();
    ui->interface_sysset->loadtab_delay();

    connect(ui->interface_loginin, &interface_login::user_changed, this, &Form::user_changed);
    connect(ui->interface_sysset, &interface_SysSet::sendcommond, this, &Form::sendcommond);
    connect(ui->interface_switch, &interface_Switch::sendcommond, this, &Form::sendcommond);
    connect(ui->interface_ctrmod, &interface_CtrMod::sendcommond, this, &Form::sendcommond);
    connect(ui->interface_logout, &interface_LogOut::sendcommond, this, &Form::sendcommond_udisk);
    connect(ui->interface_sysset, &interface_SysSet::sendcommond_udisk, this, &Form::sendcommond_udisk);
    connect(ui->interface_sysset, &interface_SysSet::sideListLocked, ui->listWidget, &QWidget::setDisabled);
    connect(this, &Form::btnstate_changed, ui->interface_loginin, &interface_login::slot_btnstate_changed);
    // The energy page reports its strategy here, so its rows follow it without the list being
    // rebuilt.
    connect(ui->interface_ctrway, &interface_Energy::sinal_hidesome, this, &Form::slot_hidesome);
    connect(ui->listWidget, &QListWidget::itemClicked, this, &Form::slot_item);
    // Row changes drive the sub-page switching; clicks are used only for the fold rows and the
    // DC-parameter trace.
    connect(ui->listWidget, &QListWidget::currentRowChanged, this, &Form::slot_itemindex);
}

Form::~Form()
{
    delete ui;
}

void Form::setRowHidden(int row, bool hidden)
{
    // Rows outside the list are ignored, so the hiding rules can name row numbers without checking
    // the count first.
    if (row >= 0 && row < ui->listWidget->count())
        ui->listWidget->setRowHidden(row, hidden);
}

void Form::slot_toolbar(int page)
{
    // Only pages 1 to 8 exist; they map to tabs 0 to 7.
    if (page < 1 || page > 8) {
        printf("Form::slot_toolbar: no page %d\n", page);
        return;
    }
    ui->tabWidget->setCurrentIndex(page - 1);
    // Clearing reports row -1, which slot_itemindex ignores.
    ui->listWidget->clear();
    // Recorded before the rows are built, so levelChanged can tell whether they fit a new level.
    m_listLevel = keyword_right;
    ui->interface_main->startfresh(page == 1 ? 0 : 1);

    QStringList rows;
    switch (page) {
    case 2:
        rows << tr("直流信息") << tr("交流信息") << tr("电网信息") << tr("负载信息") << tr("模块状态") << tr("BMS")
             << tr("AC详情") << tr("DC详情") << tr("STS详情");
        break;
    case 3:
        rows << tr("当前告警") << tr("历史告警") << tr("操作记录") << tr("状态记录") << tr("曲线记录")
             << tr("下载记录");
        break;
    case 4:
        // Both lists have ten rows: from level 3 a flat list, below it row 1 is the fold row and
        // the advanced rows follow it.
        if (keyword_right > 2)
            rows << tr("常规设置") << tr("机型选择") << tr("系统参数") << tr("监控参数") << tr("交流参数")
                 << tr("直流参数") << tr("STS") << tr("AC诊断") << tr("DC诊断") << tr("升级模块");
        else
            rows << tr("常规设置") << tr("▲高级设置") << tr("机型选择") << tr("系统参数") << tr("监控参数")
                 << tr("交流参数") << tr("直流参数") << tr("STS") << tr("AC诊断") << tr("DC诊断");
        break;
    case 6:
        // Page 6 builds no rows; it only disables its automatic control at level 1 and below.
        ui->interface_ctrmod->setAutoDisabled(keyword_right <= 1);
        break;
    case 7:
        rows << tr("策略说明") << tr("并网策略") << tr("48段配置") << tr("充电电价") << tr("放电电价")
             << tr("选配件") << tr("统计");
        break;
    default:
        break;
    }

    ui->listWidget->setVisible(hasSideList(page));
    for (const QString& caption : rows) {
        QListWidgetItem* item = new QListWidgetItem(caption);
        item->setTextAlignment(Qt::AlignCenter);
        item->setSizeHint(QSize(50, 40));
        ui->listWidget->addItem(item);
    }
    // After the clear the current row is -1, so this always reports row 0 and the page opens at
    // its first sub-page.
    ui->listWidget->setCurrentRow(0);

    // Below level 3 the advanced settings start folded under "▲高级设置".
    if (page == 4 && keyword_right < 3)
        for (int row = 2; row <= 9; ++row)
            setRowHidden(row, true);
    hideSome(page);
}

void Form::hideSome(int page)
{
    switch (page) {
    case 2:
        // Every rule here only hides; a row stays shown unless some rule applies, and two rules
        // may hide the same row.
        if (set[21].value == 1) {
            setRowHidden(2, true);
            setRowHidden(3, true);
            setRowHidden(8, true);
        }
        if (set[24].value == 1)
            setRowHidden(7, true);
        // Below level 2 the three detail rows (6 to 8) are hidden whatever set[] says.
        if (keyword_right < 2) {
            setRowHidden(6, true);
            setRowHidden(7, true);
            setRowHidden(8, true);
        }
        if (set[26].value == 0)
            setRowHidden(5, true);
        break;
    case 3:
        // At level 0 the download row is hidden, and up to level 2 the curve row as well.
        if (keyword_right == 0)
            setRowHidden(5, true);
        if (keyword_right <= 2)
            setRowHidden(4, true);
        break;
    case 4:
        // Row numbers are positions in whichever page-4 list was built; in the folded list these
        // rows already start hidden.
        if (set[21].value == 1)
            setRowHidden(6, true);
        if (set[24].value == 1)
            setRowHidden(8, true);
        if (keyword_right <= 1) {
            setRowHidden(7, true);
            setRowHidden(8, true);
            setRowHidden(9, true);
        }
        break;
    case 7:
        // Below level 2 rows 3, 4 and 6 are hidden; applyStrategy shows rows 3 and 4 again only
        // from level 2, so this hiding holds.
        if (keyword_right < 2) {
            setRowHidden(3, true);
            setRowHidden(4, true);
            setRowHidden(6, true);
        }
        // Strategy 0 shows rows 1 and 2 (and 3 and 4 from level 2), strategy 1 shows only row 1 of
        // the four, and strategy 2 hides row 1; any other value leaves the rows as built.
        applyStrategy(set[59].value);
        break;
    default:
        break;
    }
}

void Form::applyStrategy(int strategy)
{
    switch (strategy) {
    case 0:
        setRowHidden(1, false);
        setRowHidden(2, false);
        if (keyword_right >= 2) {
            setRowHidden(3, false);
            setRowHidden(4, false);
        }
        break;
    case 1:
        setRowHidden(1, false);
        setRowHidden(2, true);
        setRowHidden(3, true);
        setRowHidden(4, true);
        break;
    case 2:
        setRowHidden(1, true);
        setRowHidden(2, false);
        // Only strategy 2 also tells the energy page to switch its show mode.
        ui->interface_ctrway->setShowMode();
        if (keyword_right >= 2) {
            setRowHidden(3, false);
            setRowHidden(4, false);
        }
        break;
    default:
        break;
    }
}

void Form::slot_hidesome(int strategy)
{
    // The rows in the list belong to the energy page only while it is shown.
    if (ui->tabWidget->currentIndex() != kTabEnergy)
        return;
    applyStrategy(strategy);
}

void Form::slot_item(QListWidgetItem* item)
{
    if (!item)
        return;
    const QString text = item->text();
    if (text == tr("直流参数")) {
        printf("Form::slot_item: DC parameters\n");
    } else if (text == tr("▲高级设置")) {
        // Unfolding shows rows 2 to 7; rows 8 and 9 are hidden at level 1 and shown at level 2,
        // while at level 0 they stay hidden as slot_toolbar left them.
        ui->listWidget->item(1)->setText(tr("▼高级设置"));
        for (int row = 2; row <= 7; ++row)
            setRowHidden(row, false);
        if (keyword_right == 1) {
            setRowHidden(8, true);
            setRowHidden(9, true);
        } else if (keyword_right == 2) {
            setRowHidden(8, false);
            setRowHidden(9, false);
        }
        // Row 7 is STS in the folded list, hidden again under the same set[21] rule.
        if (set[21].value == 1)
            setRowHidden(7, true);
        // Row 2 is the first advanced row; slot_itemindex turns it into sub-page 1.
        ui->listWidget->setCurrentRow(2);
    } else if (text == tr("▼高级设置")) {
        ui->listWidget->item(1)->setText(tr("▲高级设置"));
        // Folding back hides every advanced row and returns to row 0, since the current row may
        // have been hidden.
        for (int row = 2; row <= 9; ++row)
            setRowHidden(row, true);
        ui->listWidget->setCurrentRow(0);
    }
}

void Form::slot_itemindex(int row)
{
    // Clearing the list reports row -1; it is not a choice and no page has such a sub-page.
    if (row < 0)
        return;
    backlight_count = 0;
    switch (ui->tabWidget->currentIndex()) {
    case kTabSysInf:
        ui->interface_sysinf->change_sub_interface(row);
        break;
    case kTabLogOut:
        ui->interface_logout->change_sub_interface(row);
        break;
    case kTabSysSet:
        // The folded list has the fold row at 1; the settings page counts without it.
        if (keyword_right <= 2) {
            if (row == 1)
                return;
            // For example, row 2 becomes sub-page 1 and row 9 sub-page 8; from level 3 the rows
            // pass through unchanged.
            if (row > 1)
                row -= 1;
        }
        ui->interface_sysset->change_sub_interface(row);
        break;
    case kTabEnergy:
        ui->interface_ctrway->change_sub_interface(row);
        break;
    default:
        break;
    }
}

void Form::freshme()
{
    // Only the shown page refreshes its own display.
    switch (ui->tabWidget->currentIndex()) {
    case kTabSysSet:
        ui->interface_sysset->freshme();
        break;
    case kTabLogOut:
        ui->interface_logout->freshme();
        break;
    case kTabSwitch:
        ui->interface_switch->freshme();
        break;
    case kTabEnergy:
        ui->interface_ctrway->freshme();
        break;
    default:
        break;
    }
    // Power data and curves keep being collected while their pages are hidden.
    ui->interface_logout->fresh_power_data();
    ui->interface_ctrway->freshPlot();
}

void Form::setDeviceData(ModbusAcDcData* acdc, DcdcData* dcdc, ModbusSTSData* sts, BmsData* bms,
    modbus::ModbusrtuDevice* rtu, modbus::ModbustcpDevice* tcp, Iec104Device* iec)
{
    // Each page is handed only the devices it works with.
    ui->interface_sysset->setDiviceData(rtu, tcp, acdc, dcdc, sts);
    ui->interface_sysinf->setDiviceData(rtu, acdc, dcdc, sts, bms);
    ui->interface_main->setDiviceData(rtu, acdc, dcdc, sts, bms);
    ui->interface_switch->setDeviceData(acdc, dcdc, sts, tcp);
    ui->interface_ctrway->setDeviceData(acdc, dcdc, sts, rtu, tcp);
    ui->interface_ctrmod->setDeviceData(acdc, dcdc, rtu, tcp, iec);
    ui->interface_loginin->setDeviceData(acdc, dcdc, sts, tcp);
}

void Form::changeCtrlState(int mode)
{
    ui->interface_ctrmod->changeCtrlState(mode);
}

void Form::setCtrlDisable(int level)
{
    ui->interface_ctrmod->setCtrlDisable(level);
}

void Form::levelChanged(int level, unsigned offeredPages)
{
    setCtrlDisable(level);
    ui->interface_sysset->user_changed(level);
    ui->interface_ctrway->user_changed(level);
    ui->interface_loginin->levelChanged(level);

    const int page = shownPage();
    // Bit page - 1 tells whether the shown page is offered; for example, page 7 tests bit 6.
    if (!(offeredPages & (1u << (page - 1))))
        // Where the screen saver leaves a page; with no way to a login, the diagram.
        slot_toolbar(offeredPages & (1u << 7) ? 8 : 1);
    else if (hasSideList(page) && level != m_listLevel)
        slot_toolbar(page);
}

int Form::shownPage() const
{
    return ui->tabWidget->currentIndex() + 1;
}

void Form::shut_down()
{
    ui->interface_switch->timeout_off();
}

void Form::fresh_down(int kind, int value)
{
    ui->interface_logout->fresh_down(kind, value);
}

INTERFACE4_1* Form::getwarwidget()
{
    return ui->interface_logout->getwarwidget();
}

INTERFACE4_2* Form::getlogwidget()
{
    return ui->interface_logout->getlogwidget();
}

Interface4_5* Form::getslogwidget()
{
    return ui->interface_logout->getslogwidget();
}

QColor Form::pageColour()
{
    return QColor(0xE6, 0xF5, 0xEE);
}

void Form::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    // Fills only the area being repainted.
    p.fillRect(event->rect(), pageColour());
}
