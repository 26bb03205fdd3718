// SPDX-License-Identifier: MIT
#pragma once

#include "toolkit/pictures/graphic.h"

#include <functional>
#include <memory>

/// Holds whichever picture a description stored. The stored block is the
/// picture class's name (a length byte, then the name) and that class's data.
class TPicture {
public:
    TGraphic* Graphic() const { return m_graphic.get(); }
    int Width() const { return m_graphic ? m_graphic->Width() : 0; }
    int Height() const { return m_graphic ? m_graphic->Height() : 0; }

    /// A class name that no picture class knows leaves the picture empty;
    /// malformed data throws Exception.
    void LoadFromData(std::span<const uint8_t> block);

    /// Runs after the picture was replaced.
    std::function<void()> OnChange;

private:
    std::unique_ptr<TGraphic> m_graphic;
};
