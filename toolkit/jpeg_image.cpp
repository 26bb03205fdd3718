/*
 * Holds a JPEG picture read from Picture.Data and draws it into a rectangle. ReadData takes a
 * 4-byte little-endian length and that many JPEG bytes, keeps a copy, and reads only the header
 * for the size and kind. Draw decodes the whole picture on its first call and keeps the bitmap for
 * later calls. A failed decode is remembered, so that later draws skip the picture until new data
 * is read. Drawing goes through cairo with smoothing on displays of 8 bits or fewer, and otherwise
 * through StretchNearest.
 */
#include "toolkit/jpeg_image.h"

#include "toolkit/bitmap.h"
#include "toolkit/canvas.h"
#include "toolkit/exception.h"
#include "toolkit/jpeg_decoder.h"

#include <cairo.h>

#include <memory>
#include <new>

namespace {

// Far beyond any picture a form holds; the bitmap alone would take 192 MiB.
constexpr int64_t k_max_pixels = int64_t(1) << 26;

[[noreturn]] void ThrowJpegError(int code)
{
    throw Exception("JPEG error #" + std::to_string(code));
}

// Only where the display has a palette does the copy average source pixels,
// from a 32-bit copy of the picture made for the occasion.
void StretchAveraging(TCanvas& canvas, const TBitmap& bitmap, const platform::Rect& dest)
{
    // The unique_ptr frees the surface on every way out, including the throw below.
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> source(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, bitmap.Width(), bitmap.Height()),
        cairo_surface_destroy);
    if (cairo_surface_status(source.get()) != CAIRO_STATUS_SUCCESS)
        throw std::bad_alloc();
    uint8_t* data = cairo_image_surface_get_data(source.get());
    int stride = cairo_image_surface_get_stride(source.get());
    // Rows are found through the surface's stride, which may be larger than four bytes times the
    // width.
    for (int y = 0; y < bitmap.Height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + ptrdiff_t(y) * stride);
        for (int x = 0; x < bitmap.Width(); ++x)
            row[x] = bitmap.Pixel(x, y);
    }
    // cairo has to be told that its pixels were written directly before it samples them.
    cairo_surface_mark_dirty(source.get());
    cairo_t* cr = canvas.Cairo();
    cairo_save(cr);
    cairo_rectangle(cr, dest.x, dest.y, dest.width, dest.height);
    cairo_clip(cr);
    cairo_translate(cr, dest.x, dest.y);
    // This fits the picture to dest: a 400-pixel width drawn into 200 gives a factor of 0.5.
    cairo_scale(cr, double(dest.width) / bitmap.Width(), double(dest.height) / bitmap.Height());
    cairo_set_source_surface(cr, source.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
}

}

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::ReadData(std::span<const uint8_t> data)
{
    if (data.size() < 4)
        throw Exception("Picture.Data ends before the length of its JPEG data");
    // The four bytes are little-endian: 10 00 00 00 gives 16, and a top byte of 0x80 or more makes
    // the value negative.
    int32_t length = int32_t(
        uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24);
    if (length < 0)
        throw Exception("Picture.Data gives a negative length for its JPEG data");
    // data.size() is at least 4 here, so the subtraction cannot wrap.
    if (size_t(length) > data.size() - 4)
        throw Exception("Picture.Data gives a JPEG length of " + std::to_string(length) + " bytes, but only "
            + std::to_string(data.size() - 4) + " follow");
    m_data.assign(data.begin() + 4, data.begin() + 4 + length);
    // New data drops any decoded bitmap and any earlier failure, so the next Draw decodes afresh.
    m_bitmap.reset();
    m_decode_failed = false;
    if (m_data.empty())
        return;
    JpegHeader header;
    if (int code = ReadJpegHeader(m_data.data(), m_data.size(), header))
        ThrowJpegError(code);
    // The product is taken in 64 bits, so two large sides cannot overflow before the comparison.
    if (int64_t(header.width) * header.height > k_max_pixels)
        throw Exception("The picture is too large to show (" + std::to_string(header.width) + " x "
            + std::to_string(header.height) + " pixels)");
    m_width = header.width;
    m_height = header.height;
    m_grayscale = header.grayscale;
    m_progressive = header.progressive;
}

void TJPEGImage::Decode()
{
    // Counted as failed until it succeeds, however it fails: a picture is reported once.
    m_decode_failed = true;
    // m_bitmap is replaced only after a successful decode; a throw leaves it as it was.
    auto bitmap = std::make_unique<TBitmap>(m_width, m_height);
    if (int code = DecodeJpeg(m_data.data(), m_data.size(), *bitmap))
        ThrowJpegError(code);
    m_bitmap = std::move(bitmap);
    m_decode_failed = false;
}

void TJPEGImage::Draw(TCanvas& canvas, const platform::Rect& dest)
{
    if (m_data.empty() || m_decode_failed || dest.IsEmpty())
        return;
    // A throw from Decode passes to the caller, and the flag it set keeps later draws from trying
    // again.
    if (!m_bitmap)
        Decode();
    if (canvas.Depth() <= 8) {
        StretchAveraging(canvas, *m_bitmap, dest);
        return;
    }
    platform::Point origin = canvas.Origin();
    // StretchNearest works in device coordinates, so dest is moved by the canvas origin and the
    // device clip is passed along.
    StretchNearest(*m_bitmap, canvas.Target(), dest.Translated(origin.x, origin.y), canvas.DeviceClip());
}
