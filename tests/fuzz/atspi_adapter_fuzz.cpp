// SPDX-License-Identifier: MIT
// The AT-SPI adapter answering whatever calls a client on the bus sends.

#include "tests/fuzz/atspi_calls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::AnswerAsAccessibilityBus({ data, size });
    return 0;
}
