// SPDX-License-Identifier: MIT
#pragma once

#include "toolkit/pictures/graphic.h"

#include <atomic>
#include <future>
#include <memory>
#include <vector>

class TBitmap;

/// A JPEG picture. Reading keeps the bytes, reads the header and starts the
/// decode on a worker thread, so that it overlaps the rest of the start; the
/// first Draw waits for it and takes the bitmap that every later Draw reuses.
/// Whatever goes wrong in the decode is thrown by that Draw, on its thread.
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
    /// Takes the decoded picture on first use; a failed decode throws once and the picture then stays blank.
    void Draw(TCanvas& canvas, const platform::Rect& dest) override;

    /// The decoded pixels; null until the first Draw.
    const TBitmap* DecodedBitmap() const { return m_bitmap.get(); }

private:
    std::unique_ptr<TBitmap> Decode() const;
    void StartDecode();
    /// Tells a decode still running to give up, and waits until it has.
    void AbandonDecode();

    std::vector<uint8_t> m_data;
    int m_width { 0 };
    int m_height { 0 };
    bool m_grayscale { false };
    bool m_progressive { false };
    bool m_decode_failed { false };
    std::unique_ptr<TBitmap> m_bitmap;
    std::atomic<bool> m_give_up { false };
    // The worker's bitmap or its failure; not valid once taken, or when no thread could be had.
    std::future<std::unique_ptr<TBitmap>> m_decoding;
};
