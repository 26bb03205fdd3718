// SPDX-License-Identifier: MIT
// The stored picture block: class name, length, data.

#include "tests/fuzz/fuzz_application.h"
#include "tests/fuzz/fuzz_bodies.h"
#include "toolkit/core/exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        fuzz::ReadAsPictureBlock({ data, size });
    } catch (const Exception&) {
    }
    return 0;
}
