// SPDX-License-Identifier: MIT
// The JPEG path as the program takes it: the header at load, then the decode at the first draw.

#include "tests/fuzz/fuzz_application.h"
#include "tests/fuzz/fuzz_bodies.h"
#include "toolkit/core/exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Application();
    try {
        fuzz::DrawAsJpeg({ data, size });
    } catch (const Exception&) {
    }
    return 0;
}
