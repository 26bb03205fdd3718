// SPDX-License-Identifier: MIT
// text_start: how long the first measurement of text takes in a fresh process,
// which is where fontconfig loads its configuration and the faces open. Prints
// milliseconds.

#include "toolkit/graphics/font.h"
#include "toolkit/graphics/text.h"

#include <chrono>
#include <cstdio>

int main()
{
    auto start = std::chrono::steady_clock::now();
    int height = toolkit::LineHeight(TFont {});
    platform::Size extent = toolkit::TextExtent(TFont {}, "트랙바를 끌어주세요.");
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.1f\n", ms);
    return height > 0 && extent.width > 0 ? 0 : 1;
}
