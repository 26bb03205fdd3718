// SPDX-License-Identifier: MIT
// The form description reader, applying any text to a form on the headless backend.

#include "tests/fuzz/fuzz_application.h"
#include "tests/fuzz/fuzz_bodies.h"
#include "toolkit/core/exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        fuzz::ReadAsDescription(fuzz::Application(), { data, size });
    } catch (const Exception&) {
    }
    return 0;
}
