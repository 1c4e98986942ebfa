// Any text as an expression, compiled into the tables' 32 slots and freed again.
#include "modbusconnection.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The fuzzer's bytes carry no terminator, so the text is copied with a NUL after it.
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    cp::ModbusConnection::Expression* out[cp::ModbusConnection::MAX_EXPRESSIONS];
    // Each input is parsed once in base 10 and once in base 16, and the slots are freed only after
    // a parse that returned 0.
    for (int base : { 10, 16 }) {
        if (cp::ModbusConnection::parseExpression(text.data(), out, sizeof out, 1, base) == 0)
            cp::ModbusConnection::freeExpressions(out, cp::ModbusConnection::MAX_EXPRESSIONS);
    }
    std::string shifted;
    cp::ModbusConnection::expandExpression(text.data(), shifted, 12);
    return 0;
}
