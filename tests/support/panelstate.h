#ifndef PANELSTATE_H
#define PANELSTATE_H

// After each test, puts back the panel's process-wide state as the test found it: the monitor
// settings, the machine-type choices, the module state codes, the user level and the level an
// unlock restores, the hardware backend, the buzzer and GPIO descriptors a test left open, and
// the application font with its substitutions. A panel test program run whole then gives every
// test the process the first one found, as ctest's process per test does.
void keepPanelStateAcrossTests();

#endif
