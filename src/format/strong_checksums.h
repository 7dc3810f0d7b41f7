// The strong checksums of the header and the script. With option bit 39 (StrongChecksums) the
// script's 20 reserved bytes (settings item 39, unused before) carry, as little-endian u32s:
//
//   +0   CRC-32C of the header's description of the archive: Magic, EngineVersion, FileCount,
//        ArchiveLength, ArchiveChecksum and FileSizes, in this order. ScriptLength, ScriptKey,
//        StubChecksum and SectionDataEnd are left out: they depend on the size of the script that
//        carries this value (ScriptKey and ScriptLength are tested by decoding the script and by
//        its checksums; StubChecksum by code 40; SectionDataEnd by the layout word below).
//   +4   CRC-32C of the decompressed script, these 20 bytes counted as zeros
//   +8   archive layout: bit 0 set when the archive continues in volume files; clear, the archive
//        must end exactly at SectionDataEnd, so a damaged length never asks for a volume file
//   +12  zeros
//
// Chunks and entries carry their own CRC-32C (format/archive.h). Damage found here ends with the
// codes of the checks these values strengthen: 55 (the header), 25 (the script), 45 (the layout).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "format/payload_header.h"

namespace halvorn {

struct StrongChecksumRecord {
    uint32_t headerCrc = 0;
    uint32_t scriptCrc = 0;
    uint32_t layout = 0;
};

enum ArchiveLayoutBits : uint32_t { kLayoutSplit = 0x1 };

using ReservedBytes = std::array<uint8_t, 20>;

StrongChecksumRecord readStrongRecord(const ReservedBytes& reserved);
ReservedBytes strongRecordBytes(const StrongChecksumRecord& record);

uint32_t headerStrongChecksum(const PayloadHeader& header);
// The script's CRC-32C with the 20 bytes at `reservedAt` counted as zeros.
uint32_t scriptStrongChecksum(const uint8_t* script, size_t size, size_t reservedAt);

}  // namespace halvorn
