/*
 * A gtest listener, appended by keepPanelStateAcrossTests, copies the panel's global settings,
 * user levels, backend pointer, descriptor states, machine types, module state codes and fonts
 * into its own fields as each test starts, and writes them back as it ends. The two callbacks
 * share only those fields, so every end puts back what the matching start saw.
 */
#include "panelstate.h"

#include "buzz.h"
#include "globalvar.h"
#include "gpio.h"
#include "hardwarebackend.h"
#include "monitorset.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFont>
#include <QMap>
#include <iterator>
#include <QStringList>

namespace {

// Runs after the test's fixture is gone, so the panel threads it started have stopped.
class PanelState : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        for (int i = 0; i < 80; ++i)
            settings[i] = set[i];
        bmsType = BmsType;
        level = keyword_right;
        unlockLevel = oldkeyword;
        backend = HardwareBackend::instance();
        // Only whether each descriptor was open is kept; the end closes one the test opened and
        // leaves one that was already open alone.
        buzzerOpen = Buzz::buzzFd >= 0;
        gpioOpen = Gpio::handle >= 0;
        for (int i = 0; i < 10; ++i)
            machType[i] = MACH_TYPE[i];
        for (size_t i = 0; i < std::size(dcacstate); ++i) {
            acdcStates[i] = dcacstate[i];
            dcdcStates[i] = dcdcstate[i];
        }
        appFont = QApplication::font();
        substitutions = fontSubstitutions();
    }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        // Both descriptors are one per process: the next test would reuse them, opened on a
        // stand-in it no longer has. Closed through the backend that opened them.
        if (!buzzerOpen)
            Buzz::close();
        if (!gpioOpen)
            Gpio(nullptr).close();
        HardwareBackend::setInstance(backend);
        // Only slots whose value or text differ are written back.
        for (int i = 0; i < 80; ++i)
            if (set[i].value != settings[i].value || set[i].text != settings[i].text)
                set[i] = settings[i];
        BmsType = bmsType;
        keyword_right = level;
        oldkeyword = unlockLevel;
        for (int i = 0; i < 10; ++i)
            MACH_TYPE[i] = machType[i];
        for (size_t i = 0; i < std::size(dcacstate); ++i) {
            dcacstate[i] = acdcStates[i];
            dcdcstate[i] = dcdcStates[i];
        }
        // What PanelFonts::install() sets: a page drawn later would lay its texts out in them.
        if (QApplication::font() != appFont)
            QApplication::setFont(appFont);
        // Compared as a whole; on any difference every current substitution is removed and the
        // saved ones are inserted again, so a family the test added disappears too.
        const QMap<QString, QStringList> now = fontSubstitutions();
        if (now != substitutions) {
            for (const QString& name : now.keys())
                QFont::removeSubstitutions(name);
            for (auto it = substitutions.cbegin(); it != substitutions.cend(); ++it)
                QFont::insertSubstitutions(it.key(), it.value());
        }
    }

    // Maps each family that has substitutes to its list, so QMap equality compares both the names
    // and the lists.
    static QMap<QString, QStringList> fontSubstitutions()
    {
        QMap<QString, QStringList> all;
        for (const QString& name : QFont::substitutions())
            all.insert(name, QFont::substitutes(name));
        return all;
    }

    setvalue settings[80];
    int bmsType = 0;
    int level = 0;
    int unlockLevel = 0;
    HardwareBackend* backend = nullptr;
    bool buzzerOpen = false;
    bool gpioOpen = false;
    int machType[10] = {};
    // Sized from the live arrays, so the copies always match their length.
    unsigned char acdcStates[std::size(dcacstate)] = {};
    unsigned char dcdcStates[std::size(dcdcstate)] = {};
    QFont appFont;
    QMap<QString, QStringList> substitutions;
};

}

void keepPanelStateAcrossTests()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new PanelState);
}
