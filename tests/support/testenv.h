#ifndef TESTENV_H
#define TESTENV_H

#include <string>

// Every test process runs with the C locale, a fixed time zone and Qt's offscreen platform,
// whatever the shell that started it had set.
void setUpTestEnvironment();

// Where a test's throw-away folders go: $TMPDIR, or /tmp when it is unset or empty (as mktemp
// takes it; an empty one would put them at the filesystem's root).
std::string tempFolder();

#endif
