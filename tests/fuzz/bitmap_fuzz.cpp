// Fuzz target: any bytes read as a bitmap (script form and file form) either fail the checks or
// give a layout within them, whose every pixel, mask row and drawing row lies inside the data, and
// whose file form reads back the same.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "format/bitmap.h"

namespace {

using halvorn::Bitmap;
using halvorn::BitmapLayout;
using halvorn::String;

void require(bool condition) {
    if (!condition) std::abort();
}

void exercise(Bitmap& bitmap, int32_t transparentIndex) {
    const BitmapLayout& l = bitmap.layout();
    const auto size = static_cast<int64_t>(bitmap.bytes().length());
    require(l.width > 0 && l.height > 0 && l.stride % 4 == 0);
    require(int64_t{l.pixelOffset} + int64_t{l.stride} * l.height <= size);
    require(int64_t{l.stride} * 8 >= int64_t{l.width} * l.bitsPerPixel);
    const auto* data = reinterpret_cast<const uint8_t*>(bitmap.bytes().data());
    uint32_t sum = 0;
    for (int32_t row = 0; row < l.height; ++row)
        for (int32_t x = 0; x < l.width; ++x) sum += halvorn::pixelValue(l, data, x, row);
    (void)sum;

    bitmap.setTransparentIndex(transparentIndex);
    for (const std::vector<uint8_t>* header : {&bitmap.drawingHeader(), &bitmap.transparentHeader()})
        require(header->size() >= 40 && (header->size() - 40) % 4 == 0 && header->size() <= 52 + 4 * 256);
    // Touch the last row byte the drawing calls would read.
    const size_t lastByte = static_cast<size_t>(l.stride) * static_cast<size_t>(l.height) - 1;
    volatile uint8_t last = bitmap.drawingPixels()[lastByte];
    last = bitmap.transparentPixels()[lastByte];
    (void)last;
    if (transparentIndex >= 0) {
        const size_t maskStride = static_cast<size_t>((l.width + 31) / 32) * 4;
        require(bitmap.maskRows().size() == maskStride * static_cast<size_t>(l.height));
        require(bitmap.maskHeader().size() == 48);
    }

    Bitmap again;
    require(again.loadFileBytes(bitmap.fileBytes()));
    require(again.bytes() == bitmap.bytes());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20) || size == 0) return 0;
    // The first byte picks the transparent index: none, a small palette index, or a colour.
    const int32_t transparentIndex = data[0] < 64 ? -1 : data[0] < 192 ? data[0] - 64 : 0x00FF00FF;
    const String bytes(reinterpret_cast<const char*>(data + 1), static_cast<int32_t>(size - 1));
    Bitmap bitmap;
    if (bitmap.loadMemory(bytes))
        exercise(bitmap, transparentIndex);
    else
        require(bitmap.empty());
    Bitmap file;
    if (file.loadFileBytes(bytes))
        exercise(file, transparentIndex);
    else
        require(file.empty());
    return 0;
}
