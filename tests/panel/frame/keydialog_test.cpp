/*
 * Exercises the KeyDialog text pad by clicking its child buttons by object name: letter and digit
 * keys append, DEL and CLEAR edit, OK accepts and Close rejects. Other tests check the form's
 * size, texts and button count and save a rendering. The last test uses TimeSeam's fake clock to
 * check that a touch where the opening touch went down types nothing until TouchGuard::guardMs has
 * passed.
 */
#include "keydialog.h"

#include "timeseam.h"
#include "touchguard.h"
#include "widgettest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <cstdio>

namespace {
// ASSERT_NE in a void helper returns only from the helper, so a missing key is recorded as a
// failure and the test goes on.
void press(KeyDialog& d, const char* key)
{
    QPushButton* b = d.findChild<QPushButton*>(key);
    ASSERT_NE(b, nullptr) << key;
    b->click();
}
}

TEST(KeyDialog, TypesLettersAndDigits)
{
    KeyDialog d;
    press(d, "S");
    press(d, "1");
    press(d, "2");
    // DEL drops the last character, so "S12" becomes "S1" before OK.
    press(d, "DEL");
    press(d, "OK");
    EXPECT_EQ(d.GetString(), QString("S1"));
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST(KeyDialog, PresetClearAndClose)
{
    KeyDialog d;
    d.setString("HZ12");
    // Keys append after the preset text: "HZ12" plus P gives "HZ12P".
    press(d, "P");
    EXPECT_EQ(d.GetString(), QString("HZ12P"));
    press(d, "CLEAR");
    EXPECT_EQ(d.GetString(), QString());
    // DEL on empty text leaves it empty.
    press(d, "DEL");
    EXPECT_EQ(d.GetString(), QString());
    // Result is preset to Accepted so the check shows that Close itself sets Rejected.
    d.setResult(QDialog::Accepted);
    press(d, "Close");
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

TEST(KeyDialog, Form)
{
    KeyDialog d;
    EXPECT_EQ(d.size(), QSize(418, 532));
    EXPECT_EQ(d.findChild<QLabel*>("label")->text(), QString::fromUtf8("请输入SN序列号:"));
    d.setInfo("IP");
    EXPECT_EQ(d.findChild<QLabel*>("label")->text(), QString("IP"));
    // 22 counts every QPushButton child, command buttons included.
    EXPECT_EQ(d.findChildren<QPushButton*>().size(), 22);
    EXPECT_NE(d.findChild<QLineEdit*>("lineEdit"), nullptr);
    EXPECT_EQ(d.findChild<QPushButton*>("CLEAR")->text(), QString::fromUtf8("清除"));
    EXPECT_EQ(d.findChild<QPushButton*>("OK")->text(), QString::fromUtf8("确定"));
    EXPECT_TRUE(d.windowFlags() & Qt::FramelessWindowHint);
}

TEST(KeyDialog, RenderingIsKeptAsArtifact)
{
    KeyDialog d;
    d.setString("SH2023");
    ASSERT_FALSE(saveArtifact(&d, "keydialog.png").isEmpty());
    EXPECT_EQ(notDrawn(&d, { QString::fromUtf8("请输入SN序列号:"), QString::fromUtf8("SH2023"), QString::fromUtf8("确定") }), QStringList());
}

// The text pad opens over the entry too: a touch right after it shows, where the touch that
// opened it went down, presses no key.
TEST(KeyDialog, TouchesRightAfterItShowsPressNoKey)
{
    TimeSeam::useFakeClock(true);
    KeyDialog d;
    QPushButton* s = d.findChild<QPushButton*>("S");
    const QPoint c = s->rect().center();
    // Placed on the screen once, so that the key's place is known before the opening touch.
    d.show();
    d.hide();
    QWidget opener;
    // The opening press goes to an unrelated widget but carries S's global centre as its screen
    // position.
    QMouseEvent open(QEvent::MouseButtonPress, QPoint(), s->mapToGlobal(c), Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier);
    QCoreApplication::sendEvent(&opener, &open);
    d.show();
    auto touch = [s, c]() {
        QMouseEvent press(QEvent::MouseButtonPress, c, s->mapToGlobal(c), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, c, s->mapToGlobal(c), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(s, &press);
        QCoreApplication::sendEvent(s, &release);
    };
    // 80 ms is inside the guard, so the touch is held back; after guardMs more, the same touch
    // types S.
    TimeSeam::advanceMs(80);
    touch();
    EXPECT_EQ(d.GetString(), QString());
    TimeSeam::advanceMs(TouchGuard::guardMs);
    touch();
    EXPECT_EQ(d.GetString(), QString("S"));
    TimeSeam::useFakeClock(false);
}
