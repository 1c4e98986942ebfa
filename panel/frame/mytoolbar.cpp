/*
 * Builds the top bar and decides which of its eight page buttons show. offeredButtons turns a user
 * level, the control mode in set[1] and the lock state into a bit mask. showButtons applies that
 * mask and packs the visible buttons left to right. A click on a page button comes back through
 * slot_set, which emits its 1-based page number. The bar also owns the tip label and the two
 * screenshot buttons, publishes them through globals, and the destructor clears those globals
 * again.
 */
#include "mytoolbar.h"

#include "globalvar.h"
#include "monitorset.h"
#include "mytoolbtn.h"
#include "shellrunner.h"
#include "syspath.h"
#include "timeseam.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <stdio.h>

QPushButton* screenShotBtn = nullptr;
QPushButton* screenShotExitBtn = nullptr;

namespace {
// Button indices, each one less than its page number: kSettings is button 3, page 4.
enum { kSettings = 3, kOperation = 4, kCtrlMode = 5, kTactics = 6, kUser = 7 };

unsigned bit(int button)
{
    // Mask bit of a button index; kUser (7) gives 128.
    return 1u << button;
}
}

MyToolBar::MyToolBar(QWidget* parent)
    : QWidget(parent)
{
    // The order of the captions fixes each button's index and so its page: the first caption is
    // button 0, page 1.
    m_captions << tr("主接线图") << tr("系统信息") << tr("事件记录") << tr("系统设置") << tr("操作命令")
               << tr("本地远程") << tr("控制策略") << tr("登入登出");
    for (const QString& caption : m_captions) {
        MyToolBtn* btn = new MyToolBtn(caption, this);
        m_buttons.append(btn);
        connect(btn, &MyToolBtn::signal_parent, this, &MyToolBar::slot_set);
    }

    m_logo = new QLabel(this);
    QPixmap logo("logo.png");
    if (!logo.isNull()) {
        m_logo->setPixmap(logo);
        m_logo->resize(logo.size());
    }

    m_shotBtn = new QPushButton(tr("截屏"), this);
    m_shotBtn->resize(100, 30);
    m_shotBtn->setStyleSheet("background-color:#19c26e;");
    m_shotBtn->hide();
    m_shotExitBtn = new QPushButton(tr("退出"), this);
    m_shotExitBtn->resize(100, 30);
    m_shotExitBtn->setStyleSheet("background-color:#19c26e;");
    m_shotExitBtn->hide();
    screenShotBtn = m_shotBtn;
    screenShotExitBtn = m_shotExitBtn;

    m_tips = new QLabel(this);
    // One pixel short of the buttons' top edge at y 47.
    m_tips->resize(200, 29);
    tipslabel = m_tips;
    setTipsNow(tr("设备初始化中..."), 10);

    m_shotTimer = new QTimer(this);
    connect(m_shotTimer, &QTimer::timeout, this, &MyToolBar::screenShot);
    connect(m_shotBtn, &QPushButton::clicked, this, &MyToolBar::startScreenShot);
    connect(m_shotExitBtn, &QPushButton::clicked, this, &MyToolBar::exitScreenShot);

    setFixedHeight(87);
    setMinimumWidth(700);
    placeChildren();
    // Starts at level 0, which shows the first three pages, the control-mode page and the login
    // page whatever set[1] holds.
    changeUser(0);
}

MyToolBar::~MyToolBar()
{
    // The globals must not outlive the widgets they point at.
    if (tipslabel == m_tips)
        tipslabel = nullptr;
    if (screenShotBtn == m_shotBtn)
        screenShotBtn = nullptr;
    if (screenShotExitBtn == m_shotExitBtn)
        screenShotExitBtn = nullptr;
}

void MyToolBar::showButton(int i, bool visible)
{
    m_buttons[i]->setVisible(visible);
}

void MyToolBar::layoutButtons()
{
    int k = 0;
    for (MyToolBtn* btn : m_buttons) {
        if (btn->isHidden())
            continue;
        // Hidden buttons leave no gap: the k-th visible button sits at x 20 + 86k, so the fifth
        // visible one is at x 364.
        btn->move(20 + 86 * k, 47);
        ++k;
    }
}

unsigned MyToolBar::offeredButtons(int level, int mode, bool locked)
{
    // The first three pages and the control-mode page are offered in every case; bits 0, 1, 2 and
    // 5 make 39.
    unsigned shown = bit(0) | bit(1) | bit(2) | bit(kCtrlMode);
    // Locked in mode 0, or in any mode other than 1 and 2, leaves only those four, without the
    // login button.
    if (locked) {
        // The automatic mode keeps its strategy page; the remote mode only the way to a login.
        if (mode == 1)
            shown |= bit(kTactics) | bit(kUser);
        else if (mode == 2)
            shown |= bit(kUser);
        return shown;
    }
    shown |= bit(kUser);
    // Level 0 adds nothing past the login page: 39 | 128 = 167.
    if (level == 0)
        return shown;
    // Mode 0 with any nonzero level offers all eight buttons, mask 255.
    if (mode == 0)
        return shown | bit(kSettings) | bit(kOperation) | bit(kTactics);
    if (mode == 1)
        return shown | bit(kTactics);
    // Remote, and a mode the settings file should not hold: nothing is commanded from here.
    return shown;
}

void MyToolBar::showButtons(unsigned shown)
{
    for (int i = 0; i < m_buttons.size(); ++i)
        showButton(i, shown & bit(i));
    layoutButtons();
}

unsigned MyToolBar::shownButtons() const
{
    unsigned shown = 0;
    for (int i = 0; i < m_buttons.size(); ++i)
        if (!m_buttons[i]->isHidden())
            shown |= bit(i);
    return shown;
}

void MyToolBar::showPressed(int page)
{
    // page is 1-based; a page of 0 or above the button count leaves every button unpressed.
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->SetPress(i == page - 1);
}

void MyToolBar::changeUser(int level)
{
    showButtons(offeredButtons(level, set[1].value, false));
}

void MyToolBar::changelock(int code)
{
    const int mode = set[1].value;
    // Code 4001 locks; any other code unlocks.
    const bool lock = code == 4001;
    if (lock) {
        // Local automatic keeps the level for the unlock.
        oldkeyword = mode == 1 ? keyword_right : 0;
        keyword_right = 0;
    } else {
        keyword_right = oldkeyword;
    }
    showButtons(offeredButtons(keyword_right, mode, lock));
}

void MyToolBar::setWaring(bool on, int count)
{
    // Button 2 (page 3) carries the alarm mark and its count.
    m_buttons[2]->setWaring(on ? 1 : 0, count);
}

void MyToolBar::updateTip()
{
    // Counts calls; the tip hides on every call once the count has passed label_time_set.
    label_time_count += 1;
    if (label_time_count > label_time_set)
        m_tips->hide();
}

void MyToolBar::slot_set(void* button)
{
    backlight_count = 0;
    // i runs from 1 so the emitted number is the page; every other button loses its pressed look.
    for (int i = 1; i <= m_buttons.size(); ++i) {
        MyToolBtn* btn = m_buttons[i - 1];
        if (btn == button)
            emit signal_toolbar(i);
        else
            btn->SetPress(false);
    }
}

void MyToolBar::startScreenShot()
{
    if (QDir(QString::fromStdString(SysPath::resolve("/dev/udisk"))).exists()) {
        // The buttons must be gone from the frame buffer before it is read.
        m_shotBtn->hide();
        m_shotExitBtn->hide();
        // The 100 ms delay lets the hidden buttons be repainted away; screenShot stops the timer
        // first, so it runs once per click.
        m_shotTimer->start(100);
    } else {
        QMessageBox box(QMessageBox::Critical, tr("Error"), tr("请插入U盘"), QMessageBox::Ok, this);
        box.exec();
    }
}

void MyToolBar::screenShot()
{
    m_shotTimer->stop();
    // Named by wall-clock time to the second; two shots in one second share a name, and cp -f
    // overwrites the first.
    const QString name = QDateTime::fromMSecsSinceEpoch(TimeSeam::wallMs()).toString("yyyy-MM-dd-hh-mm-ss")
        + ".jpg";
    const std::string file = name.toStdString();
    // The picture is taken in the working directory and then copied to the stick.
    int rc = ShellRunner::run("gsnap " + file + " " + SysPath::resolve("/dev/fb0"));
    if (rc != 0)
        printf("MyToolBar::screenShot: gsnap failed (%d)\n", rc);
    else if ((rc = ShellRunner::run("cp -f " + file + " " + SysPath::resolve("/udisk") + "/" + file)) != 0)
        printf("MyToolBar::screenShot: copy to the stick failed (%d)\n", rc);
    // The local picture is removed whether or not the copy worked, then sync flushes the stick.
    if (QFile::exists(name))
        ShellRunner::run("rm " + file);
    ShellRunner::run("sync");

    if (rc == 0) {
        QMessageBox box(QMessageBox::Information, tr("提示"), tr("截图成功"), QMessageBox::Ok, this);
        box.exec();
    } else {
        QMessageBox box(QMessageBox::Critical, tr("Error"), tr("截图失败"), QMessageBox::Ok, this);
        box.exec();
    }
    m_shotBtn->show();
    m_shotExitBtn->show();
}

void MyToolBar::exitScreenShot()
{
    m_shotBtn->hide();
    m_shotExitBtn->hide();
}

void MyToolBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Light band over rows 0 to 49 behind the logo and tip, green band from row 50 under the page
    // buttons.
    p.fillRect(QRect(QPoint(0, 0), QPoint(799, 49)), QColor("#E6F5EE"));
    p.fillRect(QRect(QPoint(0, 50), QPoint(799, 99)), QColor(0, 155, 77));
}

void MyToolBar::placeChildren()
{
    m_logo->move(8, 2);
    m_tips->move(600, 18);
    m_shotBtn->move(250, 10);
    m_shotExitBtn->move(400, 10);
}

void MyToolBar::resizeEvent(QResizeEvent* event)
{
    placeChildren();
    QWidget::resizeEvent(event);
}
