// Icon files (.ico) and the icon resources a program carries them as: one icon resource (type 3)
// per image, and one group (type 14) that lists the images by resource id.
//
//   file     u16 0 | u16 1 (icon) | u16 count | count entries of 16 bytes | image bytes
//   entry    u8 width | u8 height | u8 colours | u8 0 | u16 planes | u16 bits per pixel |
//            u32 size of the image | u32 offset of the image in the file
//   group    the same 6-byte header, then entries of 14 bytes: the first 12 bytes as in the file,
//            then u16 the image's icon resource id in place of the offset
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace halvorn {

struct IconImage {
    uint8_t entry[12] = {};  // width, height, colours, reserved, planes, bits, size
    std::vector<uint8_t> data;
};

// The images of an icon file, in file order. Empty, with `problem` saying why, when the bytes are
// not an icon file (every image must lie inside the file).
std::vector<IconImage> readIconFile(const std::vector<uint8_t>& file, std::string& problem);

// The group resource for `images` whose icon resources have the ids `ids` (one per image).
std::vector<uint8_t> layOutIconGroup(const std::vector<IconImage>& images, const std::vector<uint16_t>& ids);

// The icon resource ids a group lists; empty for bytes that are not a group.
std::vector<uint16_t> iconGroupIds(const std::vector<uint8_t>& group);

}  // namespace halvorn
