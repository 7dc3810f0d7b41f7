// Adds the ".setup" section to a copy of the stub, so that the result stays a program the Windows
// loader accepts and a signing tool can sign.
#pragma once

#include <cstdint>
#include <vector>

namespace halvorn::builder {

struct SetupSection {
    uint32_t fileOffset = 0;  // where the section's data starts in the file
    uint32_t rawSize = 0;     // the section's data in the file, padded to the alignments
};

// Appends a section entry named ".setup" with room for `payloadSize` bytes after the stub's last
// section and fixes the headers that depend on it (number of sections, size of initialized data,
// size of image). The section data is zero-filled: the caller writes the payload into it and then
// calls updatePeChecksum. Nothing follows the section, so a signature can be appended.
// Throws BuildError when the stub is not a program the section can be added to.
SetupSection addSetupSection(std::vector<uint8_t>& image, uint32_t payloadSize);

// The unit the section's data is padded to: the installer file ends on a multiple of it after the
// section's start.
uint32_t setupSectionPadding(const std::vector<uint8_t>& image);

// Recomputes the optional header's checksum field the way the system's image checksum does.
void updatePeChecksum(std::vector<uint8_t>& image);

}  // namespace halvorn::builder
