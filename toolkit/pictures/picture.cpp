// SPDX-License-Identifier: MIT
#include "toolkit/pictures/picture.h"

#include "toolkit/core/exception.h"
#include "toolkit/pictures/jpeg_image.h"

#include <string_view>

namespace {

// Pairs a class name, as it is stored in the block, with a factory for that picture class.
struct PictureClass {
    std::string_view name;
    std::unique_ptr<TGraphic> (*make)();
};

constexpr PictureClass k_picture_classes[] = {
    { "TJPEGImage", [] { return std::unique_ptr<TGraphic>(std::make_unique<TJPEGImage>()); } },
};

}

void TPicture::LoadFromData(std::span<const uint8_t> block)
{
    std::unique_ptr<TGraphic> graphic;
    if (!block.empty()) {
        // The name is prefixed by a single byte, so it has at most 255 characters; the size check
        // keeps it inside the block.
        size_t name_length = block[0];
        if (block.size() < 1 + name_length)
            throw Exception("Picture.Data is shorter than its class name");
        std::string_view name(reinterpret_cast<const char*>(block.data() + 1), name_length);
        // When no name matches, graphic stays null and the picture becomes empty without throwing.
        // An exception from ReadData leaves m_graphic as it was and skips OnChange.
        for (const PictureClass& c : k_picture_classes) {
            if (c.name == name) {
                graphic = c.make();
                graphic->ReadData(block.subspan(1 + name_length));
                if (graphic->Empty())
                    graphic.reset();
            }
        }
    }
    m_graphic = std::move(graphic);
    if (OnChange)
        OnChange();
}
