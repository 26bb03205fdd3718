// SPDX-License-Identifier: MIT
#include "platform/x11/x11_untrusted_numbers.h"

#include <cctype>
#include <cstdlib>

namespace platform {

int DpiFromResource(const char* text)
{
    if (!text)
        return k_default_dpi;
    char* end = nullptr;
    double parsed = std::strtod(text, &end);
    if (end == text)
        return k_default_dpi;
    while (std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    return *end == '\0' ? BoundedDpi(parsed) : k_default_dpi;
}

FrameExtents FrameExtentsFrom(std::span<const long> values, Size screen)
{
    if (values.size() != 4)
        return {};
    long widest = screen.width / 4, tallest = screen.height / 4;
    long limits[4] = { widest, widest, tallest, tallest };
    for (size_t i = 0; i < 4; ++i) {
        if (values[i] < 0 || values[i] > limits[i])
            return {};
    }
    return { int(values[0]), int(values[1]), int(values[2]), int(values[3]) };
}

}
