// The JPEG path as the program takes it: the header at load, then the decode at the first draw.

#include "tests/fuzz/fuzz_application.h"
#include "toolkit/canvas.h"
#include "toolkit/exception.h"
#include "toolkit/jpeg_image.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Application();
    std::vector<uint8_t> stored(4 + size);
    for (int i = 0; i < 4; ++i)
        stored[size_t(i)] = uint8_t(size >> (8 * i));
    std::copy(data, data + size, stored.begin() + 4);
    TJPEGImage jpeg;
    try {
        jpeg.ReadData(stored);
        std::vector<uint32_t> pixels(64 * 48);
        platform::PixelBuffer target { reinterpret_cast<uint8_t*>(pixels.data()), 64, 48, 64 * 4 };
        TCanvas canvas(target, { 0, 0, 64, 48 }, 24);
        jpeg.Draw(canvas, { 0, 0, 64, 48 });
    } catch (const Exception&) {
    }
    return 0;
}
