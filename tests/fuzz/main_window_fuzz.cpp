// SPDX-License-Identifier: MIT
// The program's main window built from any description, shown, and used.

#include "tests/fuzz/fuzz_bodies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::RunAsMainWindow({ data, size });
    return 0;
}
