// The payload's read sequence: section, header, script, archive and its volumes, entries.
#include "format/payload_reader.h"

#include <algorithm>

#include "codec/block_decoder.h"
#include "core/checksum.h"

namespace halvorn {
namespace {

// Reads through `readAt` must fit its 32-bit offsets and counts.
constexpr int64_t kMaxReadOffset = 0x7FFFFFFF;

}  // namespace

String volumeFileName(const String& baseName, int number) {
    return String::formatted("%s%d.VOV", baseName.c_str(), number);
}

int PayloadReader::findSection(const InstallerFile& file) {
    file_ = file;
    const int found = halvorn::findSection(file.readAt, kPayloadSectionName, layout_, section_);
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
    scriptOffset_ = reader.position();
    return reader.failure();
}

int PayloadReader::decodeScript() {
    const size_t available =
        std::min(mapped_.size - scriptOffset_, static_cast<size_t>(header_.scriptLength));
    const uint8_t* block = mapped_.data + scriptOffset_;
    script_.assign(block, block + available);
    DescrambleScript(script_, header_.scriptKey);
    return DecompressInPlace(script_) ? 0 : kCodeScriptDoesNotDecompress;
}

ScriptReader PayloadReader::scriptReader() const {
    ScriptReader reader(script_.data(), script_.size());
    reader.setExpectedScriptKey(header_.scriptKey);
    reader.setFileLength(file_.length);
    return reader;
}

int64_t PayloadReader::archiveBytesInInstaller(const ScriptSettings& settings) const {
    const int64_t start = archiveOffset(header_);
    const int64_t end = settings.archiveFromFile != 0
                            ? file_.length - section_.rawOffset
                            : std::min<int64_t>(header_.sectionDataEnd, static_cast<int64_t>(mapped_.size));
    return std::clamp<int64_t>(end - start, 0, header_.archiveLength);
}

int PayloadReader::loadArchive(const ScriptSettings& settings, VolumeSource* volumes) {
    const int64_t length = header_.archiveLength;
    const int64_t start = archiveOffset(header_);
    const int64_t available = archiveBytesInInstaller(settings);
    archiveBuffer_.clear();
    if (settings.archiveFromFile == 0) {
        const uint8_t* inSection =
            mapped_.data + std::min<int64_t>(start, static_cast<int64_t>(mapped_.size));
        if (available == length) {
            // The usual case: the archive is read where the loader mapped it, never copied.
            archive_ = ByteView{inSection, static_cast<size_t>(length)};
            return 0;
        }
        archiveBuffer_.reserve(static_cast<size_t>(length));
        archiveBuffer_.assign(inSection, inSection + available);
        archiveBuffer_.resize(static_cast<size_t>(length));
    } else {
        const int64_t fileOffset = section_.rawOffset + start;
        archiveBuffer_.resize(static_cast<size_t>(length));
        if (available > 0 && (fileOffset > kMaxReadOffset ||
                              !file_.readAt(static_cast<uint32_t>(fileOffset), archiveBuffer_.data(),
                                            static_cast<uint32_t>(available))))
            return kArchiveUnreadable;
    }
    archive_ = ByteView{archiveBuffer_.data(), archiveBuffer_.size()};
    if (available == length) return 0;
    if (volumes == nullptr) return kVolumeRefused;
    return loadVolumes(settings, *volumes, available);
}

int PayloadReader::loadVolumes(const ScriptSettings& settings, VolumeSource& volumes, int64_t loaded) {
    const int64_t length = header_.archiveLength;
    VolumeRequest request;
    request.expectedId = settings.firstVolumeId;
    for (request.number = 2; loaded < length; ++request.number, ++request.expectedId) {
        volumes.loading(loaded, length);
        request.fileName = volumeFileName(settings.volumeBaseName, request.number);
        request.attempts = 0;
        int64_t size = 0;
        for (;;) {
            int32_t identifier = 0;
            VolumeProblem problem = VolumeProblem::Missing;
            if (!volumes.open(request, size, identifier)) {
                ++request.attempts;
            } else if (size <= 4 || identifier != request.expectedId) {
                problem = VolumeProblem::WrongFile;
                request.attempts = 2;
            } else {
                break;
            }
            if (!volumes.retry(request, problem)) return kVolumeRefused;
        }
        // What a volume holds beyond the missing bytes is not read.
        const int64_t count = std::min(size - 4, length - loaded);
        if (!volumes.read(archiveBuffer_.data() + loaded, static_cast<size_t>(count)))
            return kCodeVolumeUnreadable;
        loaded += count;
    }
    return 0;
}

int PayloadReader::verifyArchive(uint32_t* computed) const {
    const uint32_t checksum = BlockChecksum(archive_.data, static_cast<int32_t>(archive_.size));
    if (computed) *computed = checksum;
    return checksum == header_.archiveChecksum ? 0 : kCodeArchiveChecksum;
}

ArchiveEntries PayloadReader::entries(const ScriptSettings& settings) const {
    return ArchiveEntries(
        archive_, header_.fileSizes,
        settings.has(ProductFlag::CompressedArchive) ? ChunkCoding::Compressed : ChunkCoding::Stored,
        settings.has(ProductFlag::VerifyChecksums) ? ChunkChecksums::Verify : ChunkChecksums::Skip);
}

void PayloadReader::releaseArchive() {
    archive_ = ByteView{};
    std::vector<uint8_t>().swap(archiveBuffer_);
}

int PayloadReader::checkStub(const uint8_t* stub, size_t length, const ScriptSettings& settings) const {
    if (!settings.has(ProductFlag::VerifyChecksums)) return 0;
    return stubChecksum(stub, length) == header_.stubChecksum ? 0 : kCodeStubChecksum;
}

}  // namespace halvorn
