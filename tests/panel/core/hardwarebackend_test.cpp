#include "hardwarebackend.h"
#include "backlightcontrol.h"
#include "buzz.h"
#include "gpio.h"
#include "runtimetree.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <vector>

// Only a host build may run these: they check that the machine's own device nodes stay closed.
// /dev/null stands in for a device node, so even a broken guard could not touch real hardware.
#ifndef STATIONPANEL_BOARD

TEST(HardwareBackend, HostWithoutRootOpensNothing)
{
    unsetenv("STATIONPANEL_ROOT");
    HardwareBackend plain;
    EXPECT_EQ(plain.open("/dev/null", O_RDONLY), -1);
}

TEST(HardwareBackend, DeviceNodeUnderTheRootStaysClosed)
{
    RuntimeTree tree;
    ASSERT_EQ(symlink("/dev/null", tree.path("dev/watchdog").c_str()), 0);
    HardwareBackend plain;
    EXPECT_EQ(plain.open("/dev/watchdog", O_WRONLY), -1);
}

// The file holds the screen's state, one byte written in place, however often it is switched
// (it once grew by a byte a switch, without bound over a long run).
TEST(HardwareBackend, PlainFileUnderTheRootHoldsTheBacklightState)
{
    struct Case {
        const char* before;   // what the run command or an earlier run left there
        std::vector<bool> switches;
        std::string after;
    };
    const Case cases[] = {
        { "", { true }, std::string("\x01", 1) },
        { "", { true, false }, std::string("\x00", 1) },
        { "", { true, false, true, true, false, true }, std::string("\x01", 1) },
        { "\x01\x00\x01\x00\x01\x00\x01", { false }, std::string("\x00", 1) },
    };
    for (const Case& c : cases) {
        RuntimeTree tree;
        tree.writeFile("dev/backlight", c.before);
        BackLightControl bk("/dev/backlight");
        ASSERT_GE(bk.openBK(), 0);
        for (int round = 0; round < 10; ++round) {
            for (bool on : c.switches) {
                if (on)
                    bk.bkOn();
                else
                    bk.bkOff();
            }
        }
        EXPECT_EQ(tree.readFile("dev/backlight"), c.after) << c.switches.size() << " switches";
    }
}

// As the run command lays them out: the GPIO file one byte per pin, the buzzer's empty.
TEST(HardwareBackend, PlainFilesUnderTheRootPlayTheGpioAndBuzzerDrivers)
{
    RuntimeTree tree;
    std::string pins(14, '\0');
    pins[1] = 1;   // an input held active by whoever edits the file
    tree.writeFile("dev/gpio", pins);
    tree.writeFile("dev/pwm", "");
    Gpio gpio("/dev/gpio");
    ASSERT_GE(gpio.open(), 0);
    EXPECT_EQ(Gpio::read(1), 1);
    EXPECT_EQ(Gpio::read(12), 0);
    EXPECT_EQ(Gpio::ioctl(12, true), 0);
    EXPECT_EQ(Gpio::read(12), 1);
    pins[12] = 1;
    EXPECT_EQ(tree.readFile("dev/gpio"), pins);

    Buzz buzz("/dev/pwm");
    ASSERT_GE(buzz.open(), 0);
    EXPECT_EQ(buzz.beep(), 0);
    EXPECT_EQ(tree.readFile("dev/pwm"), "1000\n");
    EXPECT_EQ(buzz.stop(), 0);
    EXPECT_EQ(tree.readFile("dev/pwm"), "0\n");
    Buzz::close();
    gpio.close();
}

#endif
