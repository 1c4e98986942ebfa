#pragma once

#include <cstdio>
#include <string>

// A record line of count data bytes at an address, with a sound checksum.
inline std::string hexRecord(int count, int address)
{
    std::string line = ":";
    unsigned sum = 0;
    auto put = [&](unsigned b) {
        char d[3];
        snprintf(d, sizeof d, "%02X", b & 0xFF);
        line += d;
        sum += b;
    };
    put(unsigned(count));
    put(unsigned(address >> 8));
    put(unsigned(address));
    put(0);
    for (int i = 0; i < count; ++i)
        put(unsigned(i * 3 + 1));
    put(0x100 - (sum & 0xFF));
    return line;
}
