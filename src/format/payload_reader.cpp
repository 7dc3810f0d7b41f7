// The payload's read sequence: section, header, script, the checks of the archive, its entries.
#include "format/payload_reader.h"

#include <algorithm>

#include "codec/block_decoder.h"
#include "core/checksum.h"
#include "format/strong_checksums.h"

namespace halvorn {
namespace {

// Reads through `readAt` must fit its 32-bit offsets and counts.
constexpr int64_t kMaxReadOffset = 0x7FFFFFFF;

}  // namespace

ChunkFormat chunkFormat(const ScriptSettings& settings) {
    ChunkFormat f;
    // Compression is decided first: ZstdChunks counts only together with CompressedArchive, and on
    // its own leaves the chunks Stored.
    f.coding = !settings.has(ProductFlag::CompressedArchive) ? ChunkCoding::Stored
               : settings.has(ProductFlag::ZstdChunks)       ? ChunkCoding::Zstd
                                                             : ChunkCoding::Compressed;
    f.checksums = settings.has(ProductFlag::VerifyChecksums) ? ChunkChecksums::Verify : ChunkChecksums::Skip;
    f.strong = settings.has(ProductFlag::StrongChecksums) ? StrongChecksum::Crc32c : StrongChecksum::None;
    return f;
}

int PayloadReader::findSection(const InstallerFile& file) {
    file_ = file;
    const int found = halvorn::findSection(file.readAt, kPayloadSectionName, layout_, section_);
    // The search's own success value is turned into 0 at the end, so callers test every step the
    // same way.
    if (found != kSectionFound) return found;
    if (section_.rawOffset == 0) return kCodeSectionOffsetZero;
    // The file is positioned with 32-bit offsets; an offset past the file's end can be positioned
    // at, and is found when the bytes before the section are read (35).
    if (section_.rawOffset > kMaxReadOffset) return kCodeSectionSeekFailed;
    return 0;
}

int PayloadReader::readHeader(ByteView mappedSection) {
    mapped_ = mappedSection;
    ByteReader reader(mapped_.data, mapped_.size);
    readPayloadHeader(reader, header_);
    // After a good header this is 36 + 4 * fileCount, such as 44 for two files; decodeScript
    // starts there.
    scriptOffset_ = reader.position();
    if (const int code = reader.failure()) return code;
    // Lengths the section cannot hold would only show later, as a script that does not decode or
    // as volume files asked for that the installer never had.
    const auto sectionSize = static_cast<int64_t>(mapped_.size);
    // With two files and a scriptLength of 100 the archive starts at 144, so the section must hold
    // at least 144 bytes and sectionDataEnd must lie between 144 and the section's size. The
    // offsets are 64-bit, so large lengths cannot overflow them.
    if (archiveOffset(header_) > sectionSize) return kCodeBadScriptLength;
    if (header_.sectionDataEnd < archiveOffset(header_) || header_.sectionDataEnd > sectionSize)
        return kCodeBadSectionDataEnd;
    return 0;
}

// Needs a readHeader that returned 0, whose checks put the whole block inside the section. The
// work is done on a copy, so the mapped section keeps its scrambled bytes.
int PayloadReader::decodeScript() {
    const size_t available =
        std::min(mapped_.size - scriptOffset_, static_cast<size_t>(header_.scriptLength));
    const uint8_t* block = mapped_.data + scriptOffset_;
    script_.assign(block, block + available);
    DescrambleScript(script_, header_.scriptKey);
    return DecompressInPlace(script_) ? 0 : kCodeScriptDoesNotDecompress;
}

// Call this after decodeScript has succeeded. The file length comes from findSection or useFile,
// so one of them must have run too.
ScriptReader PayloadReader::scriptReader() const {
    ScriptReader reader(script_.data(), script_.size());
    reader.setExpectedScriptKey(header_.scriptKey);
    reader.setFileLength(file_.length);
    return reader;
}

int PayloadReader::checkScript(const ScriptSettings& settings, size_t reservedAt) const {
    if (!settings.has(ProductFlag::StrongChecksums)) return 0;
    const StrongChecksumRecord record = readStrongRecord(settings.reserved);
    // The header is compared before the script, which settles the code reported when both are
    // damaged.
    if (headerStrongChecksum(header_) != record.headerCrc) return kCodeArchiveChecksum;
    if (scriptStrongChecksum(script_.data(), script_.size(), reservedAt) != record.scriptCrc)
        return kCodeScriptChecksum;
    // Without the split bit the archive must fill the section data exactly: a start of 144 and a
    // length of 1000 call for a sectionDataEnd of 1144.
    if ((record.layout & kLayoutSplit) == 0 &&
        header_.sectionDataEnd != archiveOffset(header_) + header_.archiveLength)
        return kCodeBadSectionDataEnd;
    return 0;
}

int64_t PayloadReader::archiveBytesInInstaller(const ScriptSettings& settings) const {
    const int64_t start = archiveOffset(header_);
    // Both ends count from the section's start, hence the subtraction of rawOffset from the file's
    // length. With start 144, sectionDataEnd 1144 and an archiveLength of 3000, the installer
    // holds 1000 bytes and the volumes must supply 2000. The clamp gives 0 when the end lies
    // before the start and leaves out bytes that follow the archive.
    const int64_t end = settings.archiveFromFile != 0
                            ? file_.length - section_.rawOffset
                            : std::min<int64_t>(header_.sectionDataEnd, static_cast<int64_t>(mapped_.size));
    return std::clamp<int64_t>(end - start, 0, header_.archiveLength);
}

bool PayloadReader::archiveInInstaller(const ScriptSettings& settings) const {
    return archiveBytesInInstaller(settings) == header_.archiveLength;
}

std::unique_ptr<ArchiveSource> PayloadReader::openArchive(const ScriptSettings& settings,
                                                          VolumeSource* volumes) const {
    const int64_t start = archiveOffset(header_);
    const int64_t available = archiveBytesInInstaller(settings);
    InstallerPart part;
    part.length = available;
    if (settings.archiveFromFile == 0) {
        // The minimum keeps the pointer within the mapping when the archive would start past its
        // end; `available` is 0 then.
        const uint8_t* inSection =
            mapped_.data + std::min<int64_t>(start, static_cast<int64_t>(mapped_.size));
        // The usual case: the archive is read where the loader mapped it, never copied.
        if (available == header_.archiveLength)
            return std::make_unique<ArchiveInMemory>(ByteView{inSection, static_cast<size_t>(available)});
        part.mapped = ByteView{inSection, static_cast<size_t>(available)};
    } else {
        // The source is handed a pointer to this reader's own member, so the reader must neither
        // move nor go away while the source is in use.
        part.file = &file_;
        part.fileOffset = section_.rawOffset + start;
    }
    return std::make_unique<ArchiveInPieces>(
        header_.archiveLength, part, VolumeNaming{settings.volumeBaseName, settings.firstVolumeId}, volumes);
}

int PayloadReader::checkArchive(const ScriptSettings& settings, VolumeSource* volumes,
                                ArchiveWalk* walk) const {
    const std::unique_ptr<ArchiveSource> source = openArchive(settings, volumes);
    ArchiveWalk found;
    // The source lives only for this call. `walk` is filled even when a code is returned, so it
    // then holds whatever the walk had recorded.
    const int code =
        walkArchive(*source, chunkFormat(settings), header_.archiveChecksum, header_.fileSizes, found);
    if (walk) *walk = found;
    return code;
}

ArchiveEntries PayloadReader::entries(const ScriptSettings& settings, VolumeSource* volumes,
                                      ReadAhead ahead) const {
    // Opens a source of its own, so the entries do not depend on how far an earlier checkArchive
    // read.
    return ArchiveEntries(openArchive(settings, volumes), header_.fileSizes, chunkFormat(settings), ahead);
}

int PayloadReader::checkStub(const uint8_t* stub, size_t length, const ScriptSettings& settings) const {
    if (!settings.has(ProductFlag::VerifyChecksums)) return 0;
    // `stub` must begin at the installer's first byte, because stubChecksum itself skips the first
    // 348 bytes.
    return stubChecksum(stub, length) == header_.stubChecksum ? 0 : kCodeStubChecksum;
}

}  // namespace halvorn
