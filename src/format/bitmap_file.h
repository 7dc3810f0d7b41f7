// The ".BMP" file form of a device-independent bitmap: the 14-byte file header in front of the
// bitmap bytes the setup script carries (header, palette, pixels).
//
//   offset 0   'B' 'M'
//          2   u32 file size: 14 + the bitmap bytes
//          6   u16 0, u16 0 (reserved)
//         10   u32 offset of the pixels: 14 + the bitmap's header and palette
//         14   the bitmap bytes
#pragma once

#include <cstdint>

#include "core/string.h"

namespace halvorn {

constexpr int32_t kBitmapFileHeaderSize = 14;
// Header kinds a bitmap may have: the old core header and the 40-byte one, which counts 52 bytes
// when its colours are given as bit fields (compression 3).
constexpr int32_t kCoreHeaderSize = 12;
constexpr int32_t kInfoHeaderSize = 40;
constexpr int32_t kBitFieldsHeaderSize = 52;

// The bytes from the bitmap's start to its pixels (header and palette), or -1 when the header is
// of no accepted kind or the palette it states reaches beyond `bitmap`.
int32_t bitmapPixelOffset(const String& bitmap);

// The whole file: the file header, then `bitmap`. `pixelOffset` is bitmapPixelOffset's answer.
String bitmapFileImage(const String& bitmap, int32_t pixelOffset);

// The bitmap bytes of a .BMP file: what follows its file header when `file` starts with one that
// states the file's own size; anything else is taken as bitmap bytes already.
String bitmapFromFile(const String& file);

}  // namespace halvorn
