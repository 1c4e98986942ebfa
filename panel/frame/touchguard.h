#ifndef TOUCHGUARD_H
#define TOUCHGUARD_H

#include <QObject>
#include <QPoint>
#include <stdint.h>

class QWidget;

// The on-screen pads open at a fixed place over the entry that was tapped, so the second touch of
// a double tap lands on one of their keys. This filter holds back a key press that comes within
// guardMs of the pad showing and lands where the touch that opened the pad went down (within the
// drag distance); any other press is taken at once, so a quick first key is never lost. A key
// whose press was held back never goes down, so its release clicks nothing.
class TouchGuard : public QObject {
    Q_OBJECT
public:
    // Guards every button of pad, from each showing of the pad on.
    static void install(QWidget* pad);
    // Starts noting where touches go down, program-wide, so that a pad knows the touch that opened
    // it. The entries call it when they are made, long before the first pad opens.
    static void watchPresses();
    static const int guardMs = 300;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TouchGuard(QWidget* pad);

    QWidget* m_pad;
    int64_t m_shownAtMs = -1;   // monotonic; -1 until the pad first shows
    bool m_opened = false;      // a touch went down before the pad showed
    QPoint m_openedAt;          // where, on the screen
};

#endif
