// SPDX-License-Identifier: MIT
#pragma once

// What each fuzz target does with an input, shared with the test that runs the
// kept findings again. Each ends in success or a clean Exception.

#include "tests/support/stand_in_form.h"
#include "toolkit/application.h"
#include "toolkit/form_reader.h"
#include "toolkit/graphics/canvas.h"
#include "toolkit/pictures/jpeg_image.h"
#include "toolkit/pictures/picture.h"

#include <span>
#include <vector>

namespace fuzz {

/// The form description reader, applying any text to a form.
inline void ReadAsDescription(TApplication& application, std::span<const uint8_t> input)
{
    test_support::TStandInForm form(&application);
    toolkit::ReadForm(form, "FUZZ", input);
}

/// The stored picture block: class name, length, data.
inline void ReadAsPictureBlock(std::span<const uint8_t> input)
{
    TPicture picture;
    picture.LoadFromData(input);
}

/// The JPEG path as the program takes it: the header at load, then the decode at the first draw.
inline void DrawAsJpeg(std::span<const uint8_t> input)
{
    std::vector<uint8_t> stored(4 + input.size());
    for (int i = 0; i < 4; ++i)
        stored[size_t(i)] = uint8_t(input.size() >> (8 * i));
    std::copy(input.begin(), input.end(), stored.begin() + 4);
    TJPEGImage jpeg;
    jpeg.ReadData(stored);
    std::vector<uint32_t> pixels(64 * 48);
    TCanvas canvas({ reinterpret_cast<uint8_t*>(pixels.data()), 64, 48, 64 * 4 });
    canvas.ClipTo({ 0, 0, 64, 48 });
    jpeg.Draw(canvas, { 0, 0, 64, 48 });
}

}
