#include "hardwarebackend.h"
#include "backlightcontrol.h"
#include "buzz.h"
#include "gpio.h"
#include "runtimetree.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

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

TEST(HardwareBackend, PlainFileUnderTheRootStandsInForTheDevice)
{
    RuntimeTree tree;
    tree.writeFile("dev/backlight", "");
    BackLightControl bk("/dev/backlight");
    ASSERT_GE(bk.openBK(), 0);
    bk.bkOn();
    bk.bkOff();
    EXPECT_EQ(tree.readFile("dev/backlight"), std::string("\x01\x00", 2));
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
