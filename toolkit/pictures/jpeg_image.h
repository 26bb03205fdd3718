// SPDX-License-Identifier: MIT
#pragma once

#include "toolkit/pictures/graphic.h"

#include <memory>
#include <vector>

class TBitmap;

/// A JPEG picture. Reading keeps the bytes and reads only the header; the
/// first Draw decodes into a bitmap that every later Draw reuses.
class TJPEGImage : public TGraphic {
public:
    TJPEGImage();
    ~TJPEGImage() override;

    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    bool Empty() const override { return m_data.empty(); }
    /// A picture that failed to decode draws nothing.
    bool Transparent() const override { return m_decode_failed; }
    bool Grayscale() const { return m_grayscale; }
    bool ProgressiveEncoding() const { return m_progressive; }

    /// A 32-bit little-endian signed length, then that many bytes of JPEG file.
    void ReadData(std::span<const uint8_t> data) override;
    /// Decodes on first use; a failed decode throws once and the picture then stays blank.
    void Draw(TCanvas& canvas, const platform::Rect& dest) override;

    /// The decoded pixels; null until the first Draw.
    const TBitmap* DecodedBitmap() const { return m_bitmap.get(); }

private:
    void Decode();

    std::vector<uint8_t> m_data;
    int m_width { 0 };
    int m_height { 0 };
    bool m_grayscale { false };
    bool m_progressive { false };
    bool m_decode_failed { false };
    std::unique_ptr<TBitmap> m_bitmap;
};
