// The background picture of a project: a .bmp file turned into the bitmap bytes the script
// carries (no file header, an info or core header the stub reads, palette, rows).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/string.h"

namespace halvorn::builder {

// The script form of a .bmp file, or empty with `problem` saying what is wrong with it. Newer
// header kinds (108 and 124 bytes, as image tools write them) become the 40-byte header with
// their bit-field masks; a gap between palette and rows is closed; anything after the rows is
// dropped.
String storedBitmap(const std::vector<uint8_t>& file, std::string& problem);

// Whether `index` can name a transparent pixel of a stored bitmap: a palette index below 2^bits
// up to 8 bits per pixel, a 16-bit word for 16, a colour 0x00BBGGRR for 24 and 32; -1 is none.
bool validTransparentIndex(const String& bitmap, int64_t index, std::string& problem);

}  // namespace halvorn::builder
