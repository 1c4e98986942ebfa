/*
 * Tests the numeric KeyPad dialog: keys are clicked by object name, and the confirmed text is run
 * through value2int and value2float against a table of cases. Cancel and the keypad Enter key
 * reject and drop the text. Layout, prompt and rendering are also checked. The last tests use
 * TimeSeam's fake clock, and one opens the pad through TapEntry and a real exec(). Together they
 * check that the pad holds back only a touch at the spot of the opening touch within
 * TouchGuard::guardMs of showing.
 */
#include "keypad.h"

#include "tapentry.h"
#include "timeseam.h"
#include "touchguard.h"
#include "widgettest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <ostream>

namespace {

void press(KeyPad& pad, const QString& key)
{
    QPushButton* b = pad.findChild<QPushButton*>(key);
    ASSERT_NE(b, nullptr) << key.toStdString();
    b->click();
}

// Types a text key by key.
void type(KeyPad& pad, const QString& text)
{
    // Digits press the key of the same name, and '.', '+' and '-' press dot, add and sub; any
    // other character fails the test.
    for (QChar c : text) {
        if (c.isDigit())
            press(pad, QString(c));
        else if (c == '.')
            press(pad, "dot");
        else if (c == '+')
            press(pad, "add");
        else if (c == '-')
            press(pad, "sub");
        else
            FAIL() << "no key for " << QString(c).toStdString();
    }
}

QString entryLine(KeyPad& pad)
{
    // The entry line is the QLabel named "label", not a QLineEdit.
    return pad.findChild<QLabel*>("label")->text();
}

// M is what both conversions report for text that is not a number of their kind.
const int M = KeyPad::invalidValue;

struct ValueCase {
    const char* name;
    const char* typed;
    int asInt;
    float asFloat;
};

const ValueCase kValueCases[] = {
    { "decimal", "23.5", M, float(double(23.5f) + 0.000005) },
    { "zero", "0", 0, 0.0f },
    { "negative", "-5", -5, float(double(-5.0f) - 0.000005) },
    { "plus_sign", "+7", 7, float(double(7.0f) + 0.000005) },
    { "two_points", "1.2.3", M, float(M) },
    { "two_signs", "--5", M, float(M) },
    { "lone_point", ".", M, float(M) },
    { "empty", "", M, float(M) },
    { "int_overflow", "99999999999", M, float(double(99999999999.0f) + 0.000005) },
    // Other spellings of zero are a typed zero, not "not a number".
    { "double_zero", "00", 0, 0.0f },
    { "zero_point_zero", "0.0", M, 0.0f },
    { "minus_zero", "-0", 0, 0.0f },
};

// Makes gtest print a case as its typed text in failure messages.
void PrintTo(const ValueCase& c, std::ostream* os)
{
    *os << '"' << c.typed << '"';
}

class KeyPadValue : public ::testing::TestWithParam<ValueCase> {
};

}

// Each row is typed and confirmed with ok. It must come back unchanged from valueText, and both
// conversions are compared exactly.
TEST_P(KeyPadValue, ConvertsTheConfirmedText)
{
    const ValueCase& c = GetParam();
    KeyPad pad;
    type(pad, c.typed);
    press(pad, "ok");
    EXPECT_EQ(pad.result(), QDialog::Accepted);
    EXPECT_EQ(pad.valueText(), QString(c.typed));
    EXPECT_EQ(pad.value2int(), c.asInt);
    EXPECT_EQ(pad.value2float(), c.asFloat);
}

// Each instance is named after its row, e.g. Table/KeyPadValue.ConvertsTheConfirmedText/decimal.
INSTANTIATE_TEST_SUITE_P(Table, KeyPadValue, ::testing::ValuesIn(kValueCases),
                         [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

TEST(KeyPad, NudgeMovesAwayFromZero)
{
    KeyPad pad;
    type(pad, "23.5");
    press(pad, "ok");
    EXPECT_GT(pad.value2float(), 23.5f);
    // Float spacing near 23.5 is about 1.9e-6, so 23.500005 rounds three steps up to 23.5000057.
    EXPECT_NEAR(pad.value2float(), 23.5000057, 1e-6);
}

TEST(KeyPad, EditFlagLivesWithTheKeypad)
{
    // The static flag is reset first so earlier tests cannot decide the result; a live KeyPad sets
    // it to 1 and destroying it sets 0.
    KeyPad::edit = 0;
    {
        KeyPad pad;
        EXPECT_EQ(KeyPad::edit, 1);
    }
    EXPECT_EQ(KeyPad::edit, 0);
}

TEST(KeyPad, EscapeRejectsAndForgetsTheText)
{
    KeyPad pad;
    type(pad, "12");
    press(pad, "cancel");
    EXPECT_EQ(pad.result(), QDialog::Rejected);
    // Cancel clears valueText, so value2int reports M as it would for empty text.
    EXPECT_TRUE(pad.valueText().isEmpty());
    EXPECT_EQ(pad.value2int(), M);
}

TEST(KeyPad, KeypadEnterKeyRejects)
{
    KeyPad pad;
    // Preset to Accepted so the check shows that keypad Enter itself rejects rather than confirms.
    pad.setResult(QDialog::Accepted);
    type(pad, "12");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier);
    QCoreApplication::sendEvent(&pad, &enter);
    EXPECT_EQ(pad.result(), QDialog::Rejected);
    EXPECT_TRUE(pad.valueText().isEmpty());
    EXPECT_EQ(pad.value2int(), M);
}

TEST(KeyPad, BackspaceEditsTheEntryLine)
{
    KeyPad pad;
    // Backspace on an empty line does nothing; after "-12" it removes the 2, and ok then converts
    // "-1".
    press(pad, "bs");
    EXPECT_EQ(entryLine(pad), QString());
    type(pad, "-12");
    press(pad, "bs");
    EXPECT_EQ(entryLine(pad), QString("-1"));
    press(pad, "ok");
    EXPECT_EQ(pad.value2int(), -1);
}

TEST(KeyPad, FormAndPrompt)
{
    KeyPad pad;
    pad.setInfo(QString::fromUtf8("正代表充电,负代表放电,-770.0~770.0kW,默认0.0"));
    // setInfo writes the prompt into label_2, apart from the entry line.
    EXPECT_EQ(pad.findChild<QLabel*>("label_2")->text(),
              QString::fromUtf8("正代表充电,负代表放电,-770.0~770.0kW,默认0.0"));
    EXPECT_EQ(pad.size(), QSize(321, 444));
    EXPECT_EQ(pad.pos(), QPoint(240, 85));
    EXPECT_TRUE(pad.windowFlags() & Qt::FramelessWindowHint);
    // Keys are 70 by 80 pixels: "7" is the first key at (10, 98) and ok is at (240, 356).
    EXPECT_EQ(pad.findChild<QPushButton*>("7")->geometry(), QRect(10, 98, 70, 80));
    EXPECT_EQ(pad.findChild<QPushButton*>("ok")->geometry(), QRect(240, 356, 70, 80));
    EXPECT_EQ(pad.findChild<QPushButton*>("bs")->text(), QString("<-"));
}

TEST(KeyPad, RenderingIsKeptAsArtifact)
{
    KeyPad pad;
    pad.setInfo(QString::fromUtf8("正代表充电,负代表放电,-770.0~770.0kW,默认0.0"));
    type(pad, "-23.5");
    ASSERT_FALSE(saveArtifact(&pad, "keypad.png").isEmpty());
    EXPECT_EQ(notDrawn(&pad, { QString::fromUtf8("-23.5"), QString::fromUtf8("正代表充电,负代表放"), QString::fromUtf8("电,-770.0~770.0kW,默认0.0"), QString::fromUtf8("OK") }), QStringList());
}

namespace {

void mouseAt(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    // Sent straight to w with its position mapped to global.
    QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A touch at a point of the screen: press and release on whatever widget lies there.
void touchAt(QWidget* w, QPoint local)
{
    mouseAt(w, QEvent::MouseButtonPress, local, Qt::LeftButton, Qt::LeftButton);
    mouseAt(w, QEvent::MouseButtonRelease, local, Qt::LeftButton, Qt::NoButton);
}

// An entry field placed where the keypad's "6" key comes up, opening a keypad when tapped, as
// the pages' entries do.
struct EntryUnderTheKeypad {
    QWidget window;
    QLineEdit* edit;
    int opened = 0;
    QString entryWhenClosed;
    std::function<void(KeyPad*)> onOpen;
    EntryUnderTheKeypad()
    {
        // The edit's centre is placed under the pad's "6" key, which onOpen checks in every case.
        window.setGeometry(0, 0, 800, 480);
        edit = new QLineEdit(&window);
        edit->setGeometry(380, 290, 140, 30);
        edit->setFocusPolicy(Qt::NoFocus);
        TapEntry::watch(edit);
        // Each selectionChanged opens a modal pad. A zero-delay timer runs onOpen inside exec's
        // loop, and pad outlives that call because exec blocks until it closes. The label is read
        // after exec returns, while pad still exists.
        QObject::connect(edit, &QLineEdit::selectionChanged, [this] {
            ++opened;
            KeyPad pad(&window);
            QTimer::singleShot(0, [this, &pad] { onOpen(&pad); });
            pad.exec();
            entryWhenClosed = pad.findChild<QLabel*>("label")->text();
        });
        window.show();
    }
    QPoint tapPoint() const { return edit->rect().center(); }
};

}

TEST(KeyPad, OnlyTheSecondTouchOfADoubleTapIsHeldBack)
{
    struct Case {
        const char* name;
        int touchAfterMs;   // after the pad opens
        const char* key;    // "6" lies where the tap that opened the pad went down
        const char* typed;
    };
    // Only key "6", the opening spot, touched before guardMs has passed is held back. At exactly
    // guardMs it types, and key "1" elsewhere types even at 100 ms.
    const Case cases[] = {
        { "double tap, 80 ms apart", 80, "6", "" },
        { "at the opening spot, 100 ms after", 100, "6", "" },
        { "just inside the guard", TouchGuard::guardMs - 1, "6", "" },
        { "a tap once the pad has settled", TouchGuard::guardMs, "6", "6" },
        { "at the opening spot, 350 ms after", 350, "6", "6" },
        { "a quick first key elsewhere, 100 ms after", 100, "1", "1" },
        { "a key elsewhere, 350 ms after", 350, "1", "1" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimeSeam::useFakeClock(true);
        EntryUnderTheKeypad f;
        // Touches the key at the exact tap point if it is the key under it, otherwise at its
        // centre. Cancel then ends exec, and the label still holds what was typed.
        f.onOpen = [&f, &c](KeyPad* pad) {
            const QPoint global = f.edit->mapToGlobal(f.tapPoint());
            QWidget* under = pad->childAt(pad->mapFromGlobal(global));
            EXPECT_TRUE(under && under->objectName() == "6");
            QPushButton* key = pad->findChild<QPushButton*>(c.key);
            if (key) {
                TimeSeam::advanceMs(c.touchAfterMs);
                touchAt(key, key == under ? key->mapFromGlobal(global) : key->rect().center());
            }
            pad->buttonClicked("cancel");
        };
        touchAt(f.edit, f.tapPoint());
        // Runs queued events so the tap's pad opens and closes; by then exactly one pad must have
        // opened.
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        EXPECT_EQ(f.opened, 1);
        EXPECT_EQ(f.entryWhenClosed, QString(c.typed));
        TimeSeam::useFakeClock(false);
    }
}

TEST(KeyPad, KeysAtTheOpeningSpotWaitForThePadToShowEachTime)
{
    TimeSeam::useFakeClock(true);
    KeyPad pad;
    QPushButton* seven = pad.findChild<QPushButton*>("7");
    const QPoint spot = seven->rect().center();
    // The touch that opens the pad goes down where the pad's "7" key comes up.
    QWidget opener;
    QMouseEvent open(QEvent::MouseButtonPress, QPoint(), seven->mapToGlobal(spot), Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(&opener, &open);
    pad.show();
    touchAt(seven, spot);
    EXPECT_EQ(entryLine(pad), QString());
    // A press held back is not completed by a release after the guard.
    mouseAt(seven, QEvent::MouseButtonPress, spot, Qt::LeftButton, Qt::LeftButton);
    TimeSeam::advanceMs(TouchGuard::guardMs);
    mouseAt(seven, QEvent::MouseButtonRelease, spot, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(entryLine(pad), QString());
    touchAt(seven, spot);
    EXPECT_EQ(entryLine(pad), QString("7"));
    // Shown again later, after a touch on the same spot: the guard starts again.
    pad.hide();
    TimeSeam::advanceMs(1000);
    pad.show();
    touchAt(seven, spot);
    EXPECT_EQ(entryLine(pad), QString("7"));
    TimeSeam::advanceMs(TouchGuard::guardMs);
    touchAt(seven, spot);
    EXPECT_EQ(entryLine(pad), QString("77"));
    TimeSeam::useFakeClock(false);
}
