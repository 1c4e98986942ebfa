#ifndef PANELSTATE_H
#define PANELSTATE_H

// After each test, puts back the panel's process-wide state as the test found it: the monitor
// settings, the user level and the level an unlock restores, the hardware backend, and the
// buzzer and GPIO descriptors a test left open. A panel test program run whole then gives every
// test the process the first one found, as ctest's process per test does.
void keepPanelStateAcrossTests();

#endif
