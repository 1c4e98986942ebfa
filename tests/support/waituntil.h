#ifndef WAITUNTIL_H
#define WAITUNTIL_H

#include <chrono>
#include <functional>
#include <thread>

// Polls until done() holds or ms have passed: a passing wait ends at once, so the bound is set by
// what a loaded host (or a sanitizer build) may need, not by what the test usually takes.
inline bool waitUntilDone(const std::function<bool()>& done, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

#endif
