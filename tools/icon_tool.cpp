// SPDX-License-Identifier: MIT
// Converts the application icon from XPM into the forms the build needs:
//   icon_tool argb IN.xpm OUT.bin         width, height (u32 LE) then ARGB pixels (u32 LE), row by row
//   icon_tool png IN.xpm OUT.png SIDE     a SIDE x SIDE PNG, resampled by nearest neighbour
//   icon_tool ico IN.xpm OUT.ico          a Windows icon: one 32-bit image with alpha, at its own size
//
// Only the plain subset of XPM 3 is accepted: one or two characters per pixel and colours given
// as "c #RRGGBB" or "c None". Anything else is an error rather than a guess.

#include <cairo.h>

#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Caps the XPM width and height, which keeps pixel counts and byte sizes well within 32-bit
// values.
constexpr int k_max_side = 1024;
// Caps the PNG side given on the command line.
constexpr int k_max_png_side = 1024;

// The decoded picture: width * height pixels stored row by row from the top, each as 0xAARRGGBB,
// with 0 for transparent.
struct Image {
    int width { 0 };
    int height { 0 };
    std::vector<std::uint32_t> argb; // straight (not premultiplied) alpha
};

// Collects the string literals of the XPM's C array, skipping comments and the declaration.
std::vector<std::string_view> StringLiterals(std::string_view text)
{
    // The header must be the first text that is not blank; anything before it is rejected.
    constexpr std::string_view k_magic = "/* XPM */";
    std::size_t pos = text.find_first_not_of(" \t\r\n");
    if (pos == std::string_view::npos || text.substr(pos, k_magic.size()) != k_magic)
        throw std::runtime_error("missing the /* XPM */ header comment");

    std::vector<std::string_view> strings;
    // Comments are skipped whole, so quotes inside them are ignored. Every other character outside
    // a string, such as the declaration, braces and commas, is stepped over one at a time.
    while (pos < text.size()) {
        if (text.substr(pos, 2) == "/*") {
            const std::size_t end = text.find("*/", pos + 2);
            if (end == std::string_view::npos)
                throw std::runtime_error("unterminated comment");
            pos = end + 2;
        } else if (text[pos] == '"') {
            // A string ends at the first quote. A backslash or newline before that quote is
            // rejected, because escapes are not decoded. The views point into text, which must
            // outlive them.
            const std::size_t end = text.find_first_of("\"\\\n", pos + 1);
            if (end == std::string_view::npos || text[end] != '"')
                throw std::runtime_error("unterminated or escaped string literal");
            strings.push_back(text.substr(pos + 1, end - pos - 1));
            pos = end + 1;
        } else {
            ++pos;
        }
    }
    return strings;
}

std::vector<std::string> Words(std::string_view line)
{
    // Splits on whitespace; the copy into std::string is needed because istringstream does not
    // take a string_view.
    std::istringstream in { std::string(line) };
    return { std::istream_iterator<std::string>(in), std::istream_iterator<std::string>() };
}

int ParseCount(const std::string& word, int min, int max, const char* what)
{
    // Allowing only digits rejects the signs and leading spaces that std::stoi would accept, and
    // six digits at most keep it from overflowing.
    if (word.empty() || word.size() > 6 || word.find_first_not_of("0123456789") != std::string::npos)
        throw std::runtime_error(std::string("bad ") + what + " '" + word + "'");
    const int value = std::stoi(word);
    if (value < min || value > max)
        throw std::runtime_error(std::string(what) + " " + word + " out of range");
    return value;
}

std::uint32_t ParseColor(const std::string& value)
{
    // Transparent black, with zero alpha, which the PNG and ICO writers test for.
    if (value == "None" || value == "none")
        return 0;
    if (value.size() != 7 || value[0] != '#'
        || value.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
        throw std::runtime_error("colour '" + value + "' is neither #RRGGBB nor None");
    // Full alpha is OR-ed over the 24-bit RGB value; for example, #102030 gives 0xff102030.
    return 0xff000000u | static_cast<std::uint32_t>(std::stoul(value.substr(1), nullptr, 16));
}

Image ParseXpm(std::string_view text)
{
    const std::vector<std::string_view> strings = StringLiterals(text);
    if (strings.empty())
        throw std::runtime_error("no values line");

    const std::vector<std::string> values = Words(strings[0]);
    if (values.size() != 4)
        throw std::runtime_error("values line must be exactly 'width height colours chars-per-pixel'");
    Image image;
    image.width = ParseCount(values[0], 1, k_max_side, "width");
    image.height = ParseCount(values[1], 1, k_max_side, "height");
    const std::size_t cpp = static_cast<std::size_t>(ParseCount(values[3], 1, 2, "chars-per-pixel"));
    // The colour count is capped by how many distinct keys one or two bytes can spell.
    const int colours = ParseCount(values[2], 1, cpp == 1 ? 256 : 65536, "colour count");

    // The count must match exactly, so extension strings after the pixels and missing rows are
    // both errors.
    if (strings.size() != 1 + static_cast<std::size_t>(colours) + static_cast<std::size_t>(image.height))
        throw std::runtime_error("expected " + std::to_string(colours) + " colour lines and "
            + std::to_string(image.height) + " pixel rows, found " + std::to_string(strings.size() - 1)
            + " strings");

    std::map<std::string_view, std::uint32_t> palette;
    for (int i = 0; i < colours; ++i) {
        const std::string_view line = strings[1 + i];
        // A line holding only the key has nothing left for the colour part.
        if (line.size() <= cpp)
            throw std::runtime_error("colour line " + std::to_string(i + 1) + " is too short");
        // The key is taken by position, not split off as a word, because a key character may be a
        // space.
        const std::string_view key = line.substr(0, cpp);
        const std::vector<std::string> colour_words = Words(line.substr(cpp));
        if (colour_words.size() != 2 || colour_words[0] != "c")
            throw std::runtime_error("colour line " + std::to_string(i + 1) + " must be '<key> c <colour>'");
        if (!palette.emplace(key, ParseColor(colour_words[1])).second)
            throw std::runtime_error("colour key '" + std::string(key) + "' defined twice");
    }

    const std::size_t rowChars = static_cast<std::size_t>(image.width) * cpp;
    image.argb.reserve(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
        const std::string_view row = strings[1 + colours + y];
        // The row length must match exactly, so that every pixel has a whole key.
        if (row.size() != rowChars)
            throw std::runtime_error("pixel row " + std::to_string(y + 1) + " has "
                + std::to_string(row.size()) + " characters, expected " + std::to_string(rowChars));
        for (std::size_t x = 0; x < rowChars; x += cpp) {
            const auto found = palette.find(row.substr(x, cpp));
            if (found == palette.end())
                throw std::runtime_error("pixel row " + std::to_string(y + 1) + " uses undefined colour key '"
                    + std::string(row.substr(x, cpp)) + "'");
            image.argb.push_back(found->second);
        }
    }
    return image;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    // Reads the whole file at once.
    std::string text { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    // Only badbit signals a read error; reaching the end of the file is expected.
    if (in.bad())
        throw std::runtime_error("cannot read " + path);
    return text;
}

void PutLe32(std::string& out, std::uint32_t value)
{
    // Lowest byte first; for example, 0x01020304 is written as the bytes 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xff));
}

void WriteArgb(const Image& image, const std::string& path)
{
    std::string blob;
    PutLe32(blob, static_cast<std::uint32_t>(image.width));
    PutLe32(blob, static_cast<std::uint32_t>(image.height));
    for (std::uint32_t pixel : image.argb)
        PutLe32(blob, pixel);

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(blob.data(), static_cast<std::streamsize>(blob.size()));
    out.close();
    // Checked after close, so a failure to flush while closing is reported too.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void WritePng(const Image& image, const std::string& path, int side)
{
    // Cairo reports failure through an error surface rather than null, so the status is checked
    // and the surface is still destroyed.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        throw std::runtime_error("cannot create a cairo surface");
    }
    // Cairo needs a flush before its pixels are written directly, and mark_dirty after.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < side; ++y) {
        // Rows are stride bytes apart, which may be more than side * 4.
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        // The source pixel under the centre of each target pixel.
        const int sy = (2 * y + 1) * image.height / (2 * side);
        for (int x = 0; x < side; ++x) {
            const int sx = (2 * x + 1) * image.width / (2 * side);
            // XPM alpha is all or nothing, so premultiplying only has to clear transparent pixels.
            const std::uint32_t pixel = image.argb[static_cast<std::size_t>(sy) * image.width + sx];
            // Cairo's ARGB32 format holds one native 32-bit word per pixel, so the 0xAARRGGBB
            // value is stored as it is.
            row[x] = (pixel >> 24) == 0 ? 0 : pixel;
        }
    }
    cairo_surface_mark_dirty(surface);
    const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write " + path + ": " + cairo_status_to_string(status));
}

void PutLe16(std::string& out, std::uint32_t value)
{
    out.push_back(static_cast<char>(value & 0xff));
    out.push_back(static_cast<char>((value >> 8) & 0xff));
}

// An ICO file holding one image: a directory entry, then a BITMAPINFOHEADER with the height doubled
// (colour rows and mask rows), the BGRA rows bottom-up, and the 1-bit AND mask (set where transparent).
void WriteIco(const Image& image, const std::string& path)
{
    // The directory gives each size in a single byte, with 0 standing for 256, so larger images
    // cannot be described.
    if (image.width > 256 || image.height > 256)
        throw std::runtime_error("an icon image is at most 256 x 256");
    // Each mask row is padded to whole 32-bit words; for example, width 48 gives (48 + 31) / 32 *
    // 4 = 8 bytes.
    const std::uint32_t mask_stride = static_cast<std::uint32_t>((image.width + 31) / 32 * 4);
    const std::uint32_t pixels_size = static_cast<std::uint32_t>(image.width * image.height * 4);
    // A 40-byte header, then the colour rows, then the mask rows; for example, 32 x 32 gives 40 +
    // 4096 + 4 * 32 = 4264.
    const std::uint32_t image_size
        = 40 + pixels_size + mask_stride * static_cast<std::uint32_t>(image.height);
    std::string blob;
    PutLe16(blob, 0); // reserved
    PutLe16(blob, 1); // an icon
    PutLe16(blob, 1); // one image
    blob.push_back(static_cast<char>(image.width & 0xff)); // 256 is written as 0
    blob.push_back(static_cast<char>(image.height & 0xff));
    blob.push_back(0); // no palette
    blob.push_back(0);
    PutLe16(blob, 1); // planes
    PutLe16(blob, 32); // bits per pixel
    PutLe32(blob, image_size);
    // A 6-byte file header plus one 16-byte directory entry.
    PutLe32(blob, 6 + 16); // the image follows the directory
    PutLe32(blob, 40);
    PutLe32(blob, static_cast<std::uint32_t>(image.width));
    // The height counts both the colour rows and the mask rows.
    PutLe32(blob, static_cast<std::uint32_t>(image.height * 2));
    PutLe16(blob, 1);
    PutLe16(blob, 32);
    for (int i = 0; i < 6; ++i)
        PutLe32(blob, 0); // BI_RGB, no size, resolution or palette
    // Rows go bottom-up, as bitmaps store them. The little-endian word 0xAARRGGBB lays out its
    // bytes as B, G, R, A.
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x)
            PutLe32(blob, image.argb[static_cast<std::size_t>(y) * image.width + x]); // BGRA bytes
    }
    for (int y = image.height - 1; y >= 0; --y) {
        std::string row(mask_stride, '\0');
        for (int x = 0; x < image.width; ++x) {
            // Mask bits run from the high bit of each byte; for example, x 10 sets 0x20 in byte 1.
            if ((image.argb[static_cast<std::size_t>(y) * image.width + x] >> 24) == 0)
                row[static_cast<std::size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
        }
        blob += row;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(blob.data(), static_cast<std::streamsize>(blob.size()));
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

int Usage()
{
    std::cerr << "usage: icon_tool argb IN.xpm OUT.bin\n"
                 "       icon_tool png IN.xpm OUT.png SIDE\n"
                 "       icon_tool ico IN.xpm OUT.ico\n";
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // The mode and the argument count together choose the output; any other combination prints the
    // usage and exits with 1.
    const std::vector<std::string> args(argv + 1, argv + argc);
    const bool argb = args.size() == 3 && args[0] == "argb";
    const bool png = args.size() == 4 && args[0] == "png";
    const bool ico = args.size() == 3 && args[0] == "ico";
    if (!argb && !png && !ico)
        return Usage();

    try {
        int side = 0;
        // The side is parsed before the input is read, so a bad argument fails before any file is
        // touched.
        if (png)
            side = ParseCount(args[3], 1, k_max_png_side, "side");
        const std::string text = ReadFile(args[1]);
        Image image;
        // Parse errors are rethrown with the input path in front; read and write errors already
        // name their file.
        try {
            image = ParseXpm(text);
        } catch (const std::runtime_error& e) {
            throw std::runtime_error(args[1] + ": " + e.what());
        }
        if (argb)
            WriteArgb(image, args[2]);
        else if (ico)
            WriteIco(image, args[2]);
        else
            WritePng(image, args[2], side);
    } catch (const std::exception& e) {
        // Every failure ends here, with a message and exit status 1.
        std::cerr << "icon_tool: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
