// SPDX-License-Identifier: MIT
#include "toolkit/pictures/jpeg_image.h"

#include "toolkit/core/exception.h"
#include "toolkit/core/little_endian.h"
#include "toolkit/graphics/bitmap.h"
#include "toolkit/graphics/canvas.h"
#include "toolkit/pictures/jpeg_decoder.h"

#include <memory>
#include <new>
#include <system_error>

namespace {

// Far beyond any picture a form holds; the bitmap alone would take 192 MiB.
constexpr int64_t k_max_pixels = int64_t(1) << 26;

// Every failure from the decoder reaches the caller as this one message with libjpeg's message
// number, or -1 when it gave none; a given-up decode never gets here, because Decode returns null
// for it first.
[[noreturn]] void ThrowJpegError(int code)
{
    throw Exception("JPEG error #" + std::to_string(code));
}

}

TJPEGImage::TJPEGImage() = default;

TJPEGImage::~TJPEGImage()
{
    // A running worker holds this object and reads m_data, so the destructor has to stop it and
    // wait for it before the members are destroyed.
    AbandonDecode();
}

void TJPEGImage::ReadData(std::span<const uint8_t> data)
{
    if (data.size() < 4)
        throw Exception("Picture.Data ends before the length of its JPEG data");
    int32_t length = int32_t(toolkit::ReadLittleEndian32(data));
    if (length < 0)
        throw Exception("Picture.Data gives a negative length for its JPEG data");
    // The sign check runs first, so the cast to size_t cannot turn a negative length into a huge
    // one, and data.size() - 4 cannot wrap because at least four bytes are known to be there.
    if (size_t(length) > data.size() - 4)
        throw Exception("Picture.Data gives a JPEG length of " + std::to_string(length) + " bytes, but only "
            + std::to_string(data.size() - 4) + " follow");
    // Any decode of the earlier data must stop before m_data is replaced under it.
    AbandonDecode();
    m_data.assign(data.begin() + 4, data.begin() + 4 + length);
    m_bitmap.reset();
    m_decode_failed = false;
    // A zero length leaves the picture without a header or a decode, and Empty() then reports
    // true.
    if (m_data.empty())
        return;
    toolkit::JpegHeader header;
    if (int code = toolkit::ReadJpegHeader(m_data.data(), m_data.size(), header))
        ThrowJpegError(code);
    // Multiplied in 64 bits so that large sides cannot overflow int: 8192 x 8192 is exactly 2^26
    // and passes, while 8193 x 8192 throws.
    if (int64_t(header.width) * header.height > k_max_pixels)
        throw Exception("The picture is too large to show (" + std::to_string(header.width) + " x "
            + std::to_string(header.height) + " pixels)");
    m_width = header.width;
    m_height = header.height;
    m_grayscale = header.grayscale;
    m_progressive = header.progressive;
    StartDecode();
}

std::unique_ptr<TBitmap> TJPEGImage::Decode() const
{
    auto bitmap = std::make_unique<TBitmap>(m_width, m_height);
    // Passing m_give_up lets AbandonDecode stop this decode from another thread.
    int code = toolkit::DecodeJpeg(
        m_data.data(), m_data.size(), *bitmap, toolkit::DefaultCoefficientMemory(), &m_give_up);
    // Only AbandonDecode asks for a give-up, and it discards the result, so null is returned here
    // instead of an error.
    if (code == toolkit::k_decode_given_up)
        return nullptr;
    if (code)
        ThrowJpegError(code);
    return bitmap;
}

void TJPEGImage::StartDecode()
{
    try {
        // The lambda captures this, which is why AbandonDecode must run before m_data changes or
        // the object dies. When std::async throws, m_decoding stays invalid and Draw decodes on
        // its own thread.
        m_decoding = std::async(std::launch::async, [this] { return Decode(); });
    } catch (const std::system_error&) {
        // No thread to be had: the first Draw decodes on its own.
    } catch (const std::bad_alloc&) {
    }
}

void TJPEGImage::AbandonDecode()
{
    if (!m_decoding.valid())
        return;
    // The worker sees the flag at its next progress callback. wait() drops the result or the
    // exception, and the flag is cleared afterwards so that the next decode runs to its end.
    m_give_up = true;
    m_decoding.wait();
    m_decoding = {};
    m_give_up = false;
}

void TJPEGImage::Draw(TCanvas& canvas, const platform::Rect& dest)
{
    if (m_data.empty() || m_decode_failed || dest.IsEmpty())
        return;
    if (!m_bitmap) {
        // Counted as failed until it succeeds, however it fails: a picture is reported once.
        m_decode_failed = true;
        // get() rethrows any exception from the worker and leaves m_decoding invalid, so a second
        // call to get() cannot happen.
        m_bitmap = m_decoding.valid() ? m_decoding.get() : Decode();
        m_decode_failed = false;
    }
    canvas.StretchDraw(dest, *m_bitmap);
}
