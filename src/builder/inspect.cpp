// The installer read back through the stub's own read sequence (format/payload_reader), with what
// each part holds printed along the way.
#include "builder/inspect.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <string>

#include "builder/inspect_identity.h"
#include "builder/inspect_listing.h"
#include "core/checksum.h"
#include "format/payload_reader.h"
#include "format/script_records.h"
#include "format/script_settings.h"
#include "format/strong_checksums.h"

namespace halvorn::builder {
namespace {

constexpr const char* kNoInstallationData = "There is no installation data present.";

// The volume files by name, each named in the listing as the archive first takes it. Inspect does
// not ask again: the first missing or wrong volume ends the listing with what the installer would
// ask for. The archive is read twice (checked whole, then its entries); the second time is quiet.
class ListedVolumes final : public halvorn::VolumeSource {
public:
    ListedVolumes(const VolumeFiles& files, Printer& p) : files_(files), p_(p) {}

    void quiet() { quiet_ = true; }

    bool open(const VolumeRequest& request, int64_t& size, int32_t& identifier) override {
        name_ = request.fileName.std();
        volume_ = files_(name_);
        if (!volume_) return false;
        size = static_cast<int64_t>(volume_->size());
        identifier = static_cast<int32_t>(getU32(*volume_, 0));
        position_ = 4;
        const int64_t held = size - 4;
        const int64_t taken = std::min(held, request.missing);
        if (!quiet_ && held > 0 && identifier == request.expectedId)
            p_.line(name_, "identifier " + std::to_string(identifier) + ", " + std::to_string(taken) +
                               " archive bytes" +
                               (held > taken ? ", " + std::to_string(held - taken) +
                                                   " bytes after the archive's end (not read)"
                                             : ""));
        return true;
    }
    bool read(uint8_t* target, size_t n) override {
        if (position_ + n > volume_->size()) return false;
        std::memcpy(target, volume_->data() + position_, n);
        position_ += n;
        return true;
    }
    bool retry(const VolumeRequest& request, VolumeProblem problem) override {
        if (problem == VolumeProblem::Missing)
            p_.line(name_, "missing: the installer asks for it");
        else if (volume_->size() <= 4)
            p_.line(name_, std::to_string(volume_->size()) + " bytes: the installer asks for the right file");
        else
            p_.line(name_, "identifier " + std::to_string(static_cast<int32_t>(getU32(*volume_, 0))) +
                               ", the installer expects " + std::to_string(request.expectedId) +
                               " and asks for the right file");
        return false;
    }

private:
    const VolumeFiles& files_;
    Printer& p_;
    std::optional<std::vector<uint8_t>> volume_;
    std::string name_;
    size_t position_ = 0;
    bool quiet_ = false;
};

// The section as the loader maps it: its raw bytes, zero-filled up to its virtual size. A damaged
// virtual size must not make inspect allocate gigabytes: the file's size bounds it.
std::vector<uint8_t> mappedSection(const std::vector<uint8_t>& file, const PeSection& section) {
    std::vector<uint8_t> mapped(
        file.begin() + section.rawOffset,
        file.begin() + std::min<size_t>(file.size(), size_t(section.rawOffset) + section.rawSize));
    if (mapped.size() < section.virtualSize)
        mapped.resize(std::min<size_t>(section.virtualSize, file.size()), 0);
    return mapped;
}

// The whole archive checked as the stub checks it before installing, then its entries.
int inspectArchive(Printer& p, const PayloadReader& payload, const ScriptSettings& s,
                   std::optional<ListedVolumes>& volumes) {
    const PayloadHeader& h = payload.header();
    VolumeSource* source = volumes ? &*volumes : nullptr;
    ArchiveWalk walk;
    const int code = payload.checkArchive(s, source, &walk);
    // A missing or wrong volume file is a question of the installer, not damage.
    if (code == kVolumeRefused || code == kArchiveUnreadable) return 1;
    p.line("ArchiveChecksum",
           hex(h.archiveChecksum) + (walk.checksum == h.archiveChecksum
                                         ? " (matches)"
                                         : " (the archive gives " + hex(walk.checksum) + ")"));
    const bool strong = s.has(ProductFlag::StrongChecksums);
    const ChunkCoding coding = chunkFormat(s).coding;
    p.line("Chunks", std::to_string(walk.chunks) +
                         (coding == ChunkCoding::Zstd         ? " compressed (zstd)"
                          : coding == ChunkCoding::Compressed ? " compressed"
                                                              : " stored") +
                         (strong ? ", CRC-32C of chunks and entries tested" : "") + ", " +
                         std::to_string(walk.decodedBytes) + " bytes decoded");
    if (code != 0) return code;

    p.heading("Files (" + std::to_string(h.fileCount) + ")");
    if (volumes) volumes->quiet();
    ArchiveEntries entries = payload.entries(s, source);
    while (!entries.done()) {
        const int32_t index = entries.index();
        ArchiveEntry e;
        ByteView data;
        if (const int damage = entries.next(e, data)) return damage < 0 ? 1 : damage;
        printEntry(p, index, e, data);
    }
    return entries.finish();
}

// The archive: what the installer holds, the volume files it continues in, then its entries.
int inspectVolumesAndArchive(Printer& p, PayloadReader& payload, const ScriptSettings& s,
                             const VolumeFiles& volumeFiles) {
    const PayloadHeader& h = payload.header();
    const int64_t available = payload.archiveBytesInInstaller(s);
    std::optional<ListedVolumes> volumes;
    if (available < h.archiveLength) {
        p.heading("Volumes");
        p.line("In the installer",
               std::to_string(available) + " of " + std::to_string(h.archiveLength) + " archive bytes");
        if (!volumeFiles) {
            p.raw() << "  The archive continues in volume files (" << h.archiveLength - available
                    << " bytes), which inspect does not read.\n";
            return 0;
        }
        volumes.emplace(volumeFiles, p);
    }
    return inspectArchive(p, payload, s, volumes);
}

// With option bit 39, the strong checksums of the header and the script.
int inspectStrongChecksums(Printer& p, const PayloadReader& payload, const ScriptSettings& s,
                           size_t reservedAt) {
    if (!s.has(ProductFlag::StrongChecksums)) {
        p.line("Strong checksums", "none (StrongChecksums is off)");
        return 0;
    }
    const StrongChecksumRecord record = readStrongRecord(s.reserved);
    const PayloadHeader& h = payload.header();
    const std::vector<uint8_t>& script = payload.script();
    const uint32_t header = headerStrongChecksum(h);
    const uint32_t own = scriptStrongChecksum(script.data(), script.size(), reservedAt);
    p.line("Header CRC-32C",
           hex(record.headerCrc) +
               (header == record.headerCrc ? " (matches)" : " (the header gives " + hex(header) + ")"));
    p.line("Script CRC-32C",
           hex(record.scriptCrc) +
               (own == record.scriptCrc ? " (matches)" : " (the script gives " + hex(own) + ")"));
    p.line("Archive layout",
           (record.layout & kLayoutSplit) != 0 ? "continues in volume files" : "wholly in the installer");
    return payload.checkScript(s, reservedAt);
}

int inspect(const std::vector<uint8_t>& file, Printer& p, const VolumeFiles& volumeFiles) {
    PayloadReader payload;
    int code = payload.findSection(
        InstallerFile{readAtMemory(file.data(), file.size()), static_cast<int64_t>(file.size())});
    if (code == kSectionMissing) {
        p.raw() << kNoInstallationData << "\n";
        return 1;
    }
    if (code != 0) return code;
    const PeLayout& layout = payload.layout();
    const PeSection& section = payload.section();
    // A section past the file's end has no bytes to map; the stub finds this when it reads the
    // bytes before the section for the uninstaller.
    if (section.rawOffset > file.size()) return kCodeStubUnreadable;
    printIdentity(p, file);
    p.heading("Payload");
    p.line("Section", ".setup at file offset " + std::to_string(section.rawOffset) + ", " +
                          std::to_string(section.rawSize) + " bytes (" + std::to_string(layout.sectionCount) +
                          " sections)");

    const std::vector<uint8_t> mapped = mappedSection(file, section);
    code = payload.readHeader(ByteView{mapped.data(), mapped.size()});
    const PayloadHeader& h = payload.header();
    if (code == kNewerEngineCode) {
        p.raw() << engineVersionMessage(h.engineVersion, "Halvorn Setup").c_str() << "\n";
        return 1;
    }
    if (code != 0) return code;
    p.number("EngineVersion", h.engineVersion);
    p.number("ScriptLength", h.scriptLength);
    p.line("ScriptKey", hex(h.scriptKey));
    p.number("SectionDataEnd", h.sectionDataEnd);
    p.number("FileCount", h.fileCount);
    p.number("ArchiveLength", h.archiveLength);
    if ((code = payload.decodeScript()) != 0) return code;
    const std::vector<uint8_t>& script = payload.script();
    const uint32_t scriptChecksum = BlockChecksum(script.data(), static_cast<int32_t>(script.size()));
    p.line("Script", std::to_string(script.size()) + " bytes decompressed, checksum " +
                         (scriptChecksum == h.scriptKey ? "matches ScriptKey" : hex(scriptChecksum)));

    ScriptReader scriptReader = payload.scriptReader();
    ScriptSettings settings;
    ScriptRecords records;
    const bool settingsRead = readSettings(scriptReader, settings);
    const bool recordsRead = settingsRead && readRecords(scriptReader, records);
    printSettings(p, settings);
    if (!settingsRead) return scriptReader.failure();
    printRecords(p, records);
    if (!recordsRead) return scriptReader.failure();

    const uint32_t stub = stubChecksum(file.data(), section.rawOffset);
    p.heading("Checksums");
    if ((code = inspectStrongChecksums(p, payload, settings, scriptReader.reservedAt())) != 0) return code;
    code = payload.checkStub(file.data(), section.rawOffset, settings);
    p.line("StubChecksum",
           hex(h.stubChecksum) + (stub == h.stubChecksum
                                      ? " (matches)"
                                      : " (the stub gives " + hex(stub) +
                                            (code != 0 ? ")" : "; not tested: VerifyChecksums is off)")));
    if (code != 0) return code;
    const uint32_t peStored = getU32(file, layout.peOffset + pe::kCheckSum);
    const uint32_t peActual = peChecksum(file.data(), file.size(), layout.peOffset + pe::kCheckSum);
    p.line("PE checksum",
           hex(peStored) + (peStored == peActual ? " (matches)" : " (the file gives " + hex(peActual) + ")"));
    return inspectVolumesAndArchive(p, payload, settings, volumeFiles);
}

}  // namespace

VolumeFiles volumesBeside(const std::filesystem::path& installer) {
    const std::filesystem::path folder = installer.parent_path();
    return [folder](const std::string& name) -> std::optional<std::vector<uint8_t>> {
        std::ifstream in(folder / name, std::ios::binary);
        if (!in) return std::nullopt;
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
}

int inspectInstaller(const std::vector<uint8_t>& file, std::ostream& out, const VolumeFiles& volumes) {
    Printer p(out);
    const int code = inspect(file, p, volumes);
    if (code > 1)
        out << "Damaged installer: error code " << code << "\n";
    else if (code == 0)
        out << "Installer is sound.\n";
    return code;
}

}  // namespace halvorn::builder
