#include "panelstate.h"

#include "buzz.h"
#include "globalvar.h"
#include "gpio.h"
#include "hardwarebackend.h"
#include "monitorset.h"

#include <gtest/gtest.h>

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
        buzzerOpen = Buzz::buzzFd >= 0;
        gpioOpen = Gpio::handle >= 0;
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
        for (int i = 0; i < 80; ++i)
            if (set[i].value != settings[i].value || set[i].text != settings[i].text)
                set[i] = settings[i];
        BmsType = bmsType;
        keyword_right = level;
        oldkeyword = unlockLevel;
    }

    setvalue settings[80];
    int bmsType = 0;
    int level = 0;
    int unlockLevel = 0;
    HardwareBackend* backend = nullptr;
    bool buzzerOpen = false;
    bool gpioOpen = false;
};

}

void keepPanelStateAcrossTests()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new PanelState);
}
