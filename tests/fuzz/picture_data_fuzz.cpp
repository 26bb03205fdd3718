// The stored picture block: class name, length, data.

#include "toolkit/exception.h"
#include "toolkit/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TPicture picture;
    try {
        picture.LoadFromData({ data, size });
    } catch (const Exception&) {
    }
    return 0;
}
