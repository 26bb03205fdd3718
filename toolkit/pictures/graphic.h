// SPDX-License-Identifier: MIT
#pragma once

#include "platform/geometry.h"

#include <cstdint>
#include <span>

class TCanvas;

/// A picture format: it reads its stored bytes and draws itself into a rectangle.
class TGraphic {
public:
    virtual ~TGraphic() = default;

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual bool Empty() const = 0;
    /// True when drawing leaves pixels of the destination untouched.
    virtual bool Transparent() const { return false; }
    /// Reads the format's stored data; throws Exception when it cannot.
    virtual void ReadData(std::span<const uint8_t> data) = 0;
    /// Draws the picture stretched to `dest`, in the canvas's coordinates.
    virtual void Draw(TCanvas& canvas, const platform::Rect& dest) = 0;
};
