/*
 * Holds back the touch that opened an on-screen pad from landing again on one of the pad's keys.
 * One application-wide filter, LastPress, notes where every press goes down. Each pad's guard
 * copies that point when the pad shows and then swallows a key press that comes within guardMs and
 * within the drag distance of it.
 */
#include "touchguard.h"

#include "timeseam.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTouchEvent>
#include <QWidget>

namespace {
// Where a touch went down, on the screen; false for any other event.
bool pressPoint(QEvent* event, QPoint* at)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        *at = static_cast<QMouseEvent*>(event)->globalPos();
        return true;
    case QEvent::TouchBegin: {
        const QTouchEvent* touch = static_cast<QTouchEvent*>(event);
        if (touch->touchPoints().isEmpty())
            return false;
        *at = touch->touchPoints().first().screenPos().toPoint();
        return true;
    }
    default:
        return false;
    }
}

// The last touch that went down anywhere in the program: the one that opens a pad is the last
// before the pad shows.
class LastPress : public QObject {
public:
    explicit LastPress(QObject* parent)
        : QObject(parent)
    {
    }
    bool seen = false;
    QPoint at;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (pressPoint(event, &at))
            seen = true;
        // Only watches; every event goes on to its target.
        return false;
    }
};

QPointer<LastPress> lastPress;
}

void TouchGuard::watchPresses()
{
    // Makes one filter per program, once a QApplication exists, and makes a new one if the old
    // filter was destroyed.
    if (!lastPress && qApp) {
        lastPress = new LastPress(qApp);
        qApp->installEventFilter(lastPress);
    }
}

TouchGuard::TouchGuard(QWidget* pad)
    : QObject(pad)
    , m_pad(pad)
{
}

void TouchGuard::install(QWidget* pad)
{
    if (!pad)
        return;
    watchPresses();
    TouchGuard* guard = new TouchGuard(pad);
    pad->installEventFilter(guard);
    // Only the keys that exist at install time are filtered.
    for (QAbstractButton* key : pad->findChildren<QAbstractButton*>())
        key->installEventFilter(guard);
}

bool TouchGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pad) {
        if (event->type() == QEvent::Show) {
            m_shownAtMs = TimeSeam::monotonicMs();
            // Any press seen before the show counts, however long ago.
            m_opened = lastPress && lastPress->seen;
            if (m_opened)
                m_openedAt = lastPress->at;
        }
        return false;
    }
    QPoint at;
    if (!pressPoint(event, &at))
        return false;
    if (!m_opened || m_shownAtMs < 0 || TimeSeam::monotonicMs() - m_shownAtMs >= guardMs)
        return false;
    // With Qt's default drag distance of 10, a press 6 px right and 3 px down from the opening
    // touch, 200 ms after the show, is swallowed; the same press at 300 ms is taken.
    return (at - m_openedAt).manhattanLength() <= QApplication::startDragDistance();
}
