// The version resource of a program (resource type 16, "VS_VERSION_INFO"): the fixed numbers and
// the texts Windows shows in a file's properties, laid out for writing and read back for checks.
//
//   block        u16 length (of the block and its children) | u16 value length | u16 type (0 binary,
//                1 text) | key, UTF-16 with a zero | padding to 4 | value | padding to 4 | children
//   root         key "VS_VERSION_INFO", value the fixed information (52 bytes: signature FEEF04BD,
//                structure version, file version ms/ls, product version ms/ls, flags mask, flags,
//                system, file type, subtype, date ms/ls), children "StringFileInfo" and "VarFileInfo"
//   texts        "StringFileInfo" > one table keyed by language and code page in hex ("040904B0") >
//                one text block per name, its value UTF-16 with a zero (value length in characters)
//   translation  "VarFileInfo" > "Translation": u16 language | u16 code page
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace halvorn {

// US English in Unicode: the table the builder writes, which every system's version API finds.
constexpr uint16_t kVersionLanguage = 0x0409;
constexpr uint16_t kVersionCodePage = 1200;

struct VersionInfo {
    uint16_t fileVersion[4] = {};  // "1.2.3.4" as four numbers
    uint16_t productVersion[4] = {};
    // Name and value, in the order written ("ProductName", "CompanyName", ...). Values are the
    // project's single-byte texts (Windows-1252), widened when written.
    std::vector<std::pair<std::string, std::string>> texts;
};

// The numbers of a version text: up to four parts separated by dots, each the leading digits of
// its part (so "2.1 beta" is 2.1.0.0); parts past the fourth are dropped.
void parseVersionNumbers(const std::string& text, uint16_t (&numbers)[4]);

std::vector<uint8_t> layOutVersionInfo(const VersionInfo& info);

// Reads a version resource back; nothing when its blocks do not fit each other. Texts outside
// Windows-1252 come back as '?'.
std::optional<VersionInfo> readVersionInfo(const std::vector<uint8_t>& bytes);

}  // namespace halvorn
