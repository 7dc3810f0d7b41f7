// The build: product files, defaults, script, archive, payload, PE section.
#include "builder/installer_writer.h"

#include <algorithm>
#include <chrono>
#include <tuple>

#include "builder/archive_writer.h"
#include "builder/build_error.h"
#include "builder/installer_identity.h"
#include "builder/output_file.h"
#include "builder/path_checks.h"
#include "builder/pe_writer.h"
#include "builder/stub_resources.h"
#include "builder/version_resource.h"
#include "codec/block_encoder.h"
#include "core/checksum.h"
#include "core/crc32c.h"
#include "format/payload_reader.h"
#include "format/strong_checksums.h"

namespace halvorn::builder {
namespace fs = std::filesystem;
namespace {

// Civil date from days since 1970-01-01 (proleptic Gregorian).
void civilFromDays(int64_t z, int32_t& y, int32_t& m, int32_t& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int32_t>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

bool later(const FileStamp& a, const FileStamp& b) {
    return std::tie(a.year, a.month, a.day, a.hour, a.minute, a.second) >
           std::tie(b.year, b.month, b.day, b.hour, b.minute, b.second);
}

String codeMessage(const char* what, int code) {
    if (code == ByteWriter::kTextWithZero)
        return String::formatted("%s cannot be written: a text holds a zero byte", what);
    return String::formatted("%s cannot be written: a value breaks the rule of code %d", what, code);
}

// Defaults a publisher expects where the project leaves a setting out.
void fillDefaults(Project& p, const std::vector<ArchiveEntry>& entries) {
    ScriptSettings& s = p.settings;
    s.productFlags &= ~(flagBit(ProductFlag::CompressedArchive) | flagBit(ProductFlag::ZstdChunks));
    if (p.compression != ArchiveCompression::None) {
        s.productFlags |= flagBit(ProductFlag::CompressedArchive);
        if (p.codec == ArchiveCodec::Zstd) s.productFlags |= flagBit(ProductFlag::ZstdChunks);
    }
    if (s.taskbarText.empty()) s.taskbarText = s.productName;
    if (s.volumeBaseName.isBlank()) s.volumeBaseName = "setup";
    if (s.uninstallerName.empty() && s.has(ProductFlag::UninstallSupport))
        s.uninstallerName = "Uninstall.exe";
    if (!p.uninstallerStampGiven) {
        // The newest of the product's stamps: a date that says which release the uninstaller
        // belongs to, and one that does not change between two builds of the same files.
        FileStamp newest;
        for (const ArchiveEntry& e : entries)
            if (e.stamp.month != 0 && later(e.stamp, newest)) newest = e.stamp;
        s.uninstallerStamp = newest;
    }
}

// How much of the archive the installer carries. Split into volumes, it carries one volume's worth;
// read from the file (ArchiveFromFile), the installer takes every byte from the archive's start to
// the file's end as archive, so its part must end exactly where the padded section ends.
int64_t embeddedArchivePart(int64_t archiveStart, int64_t archiveLength, int64_t volumeSize, bool fromFile,
                            uint32_t padding) {
    if (volumeSize <= 0 || archiveLength <= volumeSize) return archiveLength;
    if (!fromFile) return volumeSize;
    int64_t end = (archiveStart + volumeSize) / padding * padding;
    if (end <= archiveStart) end = (archiveStart + padding - 1) / padding * padding;
    return std::min(end - archiveStart, archiveLength);
}

}  // namespace

std::string volumeFileName(const std::string& baseName, int number) {
    return halvorn::volumeFileName(String(baseName), number).std();
}

FileStamp stampOfUnixTime(int64_t seconds) {
    FileStamp st;
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    civilFromDays(days, st.year, st.month, st.day);
    st.hour = static_cast<int32_t>(rest / 3600);
    st.minute = static_cast<int32_t>(rest / 60 % 60);
    st.second = static_cast<int32_t>(rest % 60);
    return st;
}

FileStamp stampOfFile(const fs::path& path, std::optional<int64_t> sourceDateEpoch) {
    const auto written = fs::last_write_time(path);
    const auto system = std::chrono::file_clock::to_sys(written);
    int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
    if (sourceDateEpoch && seconds > *sourceDateEpoch) seconds = *sourceDateEpoch;
    return stampOfUnixTime(seconds);
}

LanguageTable makeLanguageTable(const std::vector<ProjectLanguage>& languages) {
    std::vector<LanguageTexts> tables;
    for (const ProjectLanguage& l : languages) tables.push_back(l.texts);
    if (tables.empty()) tables.push_back(builtinLanguage("English"));
    int count = 1;
    for (const LanguageTexts& t : tables)
        if (!t.strings.empty()) count = std::max(count, t.strings.rbegin()->first + 1);
    LanguageTable table;
    table.strings.assign(static_cast<size_t>(count), std::vector<String>(tables.size()));
    for (size_t i = 0; i < tables.size(); ++i) {
        table.names.emplace_back(std::string_view(tables[i].name));
        if (tables[i].name == "English") table.current = static_cast<int>(i);
        // Stored with the line breaks the installer reads them with, so what inspect shows is
        // what the installer shows.
        for (const auto& [id, text] : tables[i].strings) {
            String& stored = table.strings[static_cast<size_t>(id)][i];
            stored = String(std::string_view(text));
            stored.normalizeLineBreaks();
        }
    }
    return table;
}

BuiltInstaller buildInstaller(const Project& projectIn, std::vector<uint8_t> stub,
                              const BuildOptions& options) {
    Project project = projectIn;
    BuiltInstaller out;
    // The stub's own resources change first: the stub checksum and the PE checksum are taken
    // over the stub as the installer carries it, and the payload section goes after them all.
    if (!project.wizardPicture.empty())
        replaceWizardPicture(stub, project.wizardPicture, project.wizardPictureWhere);
    writeInstallerIdentity(stub, project);
    out.stubSize = static_cast<int64_t>(stub.size());

    // The product's files, with the stamps and versions the project leaves to the files.
    std::vector<ArchiveEntry> entries;
    for (const ProductFile& f : project.files) {
        ArchiveEntry e = f.entry;
        std::vector<uint8_t> data;
        // The size is checked before the file is read, so that no source can exhaust memory.
        std::error_code sizeError;
        if (fs::is_regular_file(f.source, sizeError) &&
            fs::file_size(f.source, sizeError) > static_cast<std::uintmax_t>(kMaxFileSize))
            throw BuildError(f.where + ": \"" + f.source.string() + "\" is larger than 1 GB");
        try {
            data = readRegularFile(f.source, static_cast<std::uintmax_t>(kMaxFileSize));
        } catch (const BuildError&) {
            throw BuildError(f.where + ": the file \"" + f.source.string() + "\" cannot be read");
        }
        e.data = String(reinterpret_cast<const char*>(data.data()), static_cast<int32_t>(data.size()));
        e.dataChecksum = BlockChecksum(e.data.data(), e.data.length());
        e.dataCrc = crc32c(e.data.data(), static_cast<size_t>(e.data.length()));
        if (!f.stampGiven) e.stamp = stampOfFile(f.source, options.sourceDateEpoch);
        if (!f.textGiven && e.kind >= static_cast<int32_t>(DestinationKind::SystemFile)) {
            if (auto v = peFileVersion(data)) e.text = String(std::string_view(*v));
        }
        entries.push_back(std::move(e));
        if (options.fileRead) options.fileRead(entries.size(), project.files.size());
    }

    fillDefaults(project, entries);
    // Every installer carries the strong checksums; the stub and inspect test them.
    project.settings.productFlags |= flagBit(ProductFlag::StrongChecksums);
    ScriptRecords records = project.records;
    records.languages = makeLanguageTable(project.languages);

    // The archive first: the script's strong checksums describe it.
    out.chunkSize = project.chunkSize > 0 ? project.chunkSize : kDefaultChunkSize;
    ArchiveLayout archive =
        layOutArchive(entries, project.compression, out.chunkSize, project.codec, options.work);
    out.chunkCount = archive.chunkCount;
    out.archivePlainSize = archive.entryBytes;

    PayloadHeader& h = out.header;
    h.fileCount = static_cast<int32_t>(entries.size());
    h.fileSizes = archive.fileSizes;
    h.archiveLength = static_cast<int32_t>(archive.data.size());
    h.archiveChecksum = archive.checksum;
    const int64_t volumeSize = options.volumeSize.value_or(project.volumeSize);
    if (volumeSize < 0) throw BuildError("the volume size must be above 0");
    StrongChecksumRecord strong;
    strong.headerCrc = headerStrongChecksum(h);
    if (volumeSize > 0 && h.archiveLength > volumeSize) strong.layout |= kLayoutSplit;
    project.settings.reserved = strongRecordBytes(strong);

    // The script, through the one field list of format/; its own CRC counts the reserved bytes
    // that hold it as zeros.
    ScriptWriter script;
    writeSettings(script, project.settings);
    if (!script.ok())
        throw BuildError(project.file.string() + ": " +
                         codeMessage("the settings", script.failure()).c_str());
    writeRecords(script, records);
    if (!script.ok())
        throw BuildError(project.file.string() + ": " +
                         codeMessage("the record lists", script.failure()).c_str());
    const size_t reservedAt = script.reservedAt();
    std::vector<uint8_t> scriptBytes = script.take();
    strong.scriptCrc = scriptStrongChecksum(scriptBytes.data(), scriptBytes.size(), reservedAt);
    const ReservedBytes reserved = strongRecordBytes(strong);
    std::copy(reserved.begin(), reserved.end(),
              scriptBytes.begin() + static_cast<std::ptrdiff_t>(reservedAt));
    out.scriptPlainSize = static_cast<int64_t>(scriptBytes.size());
    const uint32_t scriptKey = BlockChecksum(scriptBytes.data(), static_cast<int32_t>(scriptBytes.size()));
    const CompressionLevel scriptLevel =
        project.compression == ArchiveCompression::Fast ? CompressionLevel::Fast : CompressionLevel::Best;
    std::vector<uint8_t> scriptBlock = CompressBlock(scriptBytes.data(), scriptBytes.size(), scriptLevel);
    ScrambleScript(scriptBlock, scriptKey);
    h.scriptLength = static_cast<int32_t>(scriptBlock.size());
    h.scriptKey = scriptKey;
    const int64_t embedded =
        embeddedArchivePart(archiveOffset(h), h.archiveLength, volumeSize,
                            project.settings.archiveFromFile != 0, setupSectionPadding(stub));
    const int64_t payloadSize = archiveOffset(h) + embedded;
    if (payloadSize > 0x7FFFFFFF) throw BuildError("the installer would exceed 2 GB");
    h.sectionDataEnd = static_cast<int32_t>(payloadSize);
    out.embeddedArchiveSize = embedded;
    out.volumeBaseName = project.settings.volumeBaseName.c_str();
    // The rest of the archive in pieces of the volume size, each after its identifier: the first
    // volume file carries FirstVolumeId, every next one the identifier before it plus one.
    uint32_t volumeId = static_cast<uint32_t>(project.settings.firstVolumeId);
    for (int64_t from = embedded; from < h.archiveLength; from += volumeSize, ++volumeId) {
        const int64_t end = std::min<int64_t>(h.archiveLength, from + volumeSize);
        std::vector<uint8_t> volume{static_cast<uint8_t>(volumeId), static_cast<uint8_t>(volumeId >> 8),
                                    static_cast<uint8_t>(volumeId >> 16),
                                    static_cast<uint8_t>(volumeId >> 24)};
        volume.insert(volume.end(), archive.data.begin() + from, archive.data.begin() + end);
        out.volumes.push_back(std::move(volume));
    }

    // The section first (its table entry is part of what the stub checksum covers), then the
    // header with that checksum, then the PE checksum over everything.
    const SetupSection section = addSetupSection(stub, static_cast<uint32_t>(payloadSize));
    h.stubChecksum = stubChecksum(stub.data(), section.fileOffset);
    ByteWriter header;
    writePayloadHeader(header, h);
    if (!header.ok())
        throw BuildError(
            String::formatted("the payload header cannot be written (code %d)", header.failure()).c_str());
    uint8_t* at = stub.data() + section.fileOffset;
    at = std::copy(header.bytes().begin(), header.bytes().end(), at);
    at = std::copy(scriptBlock.begin(), scriptBlock.end(), at);
    std::copy(archive.data.begin(), archive.data.begin() + embedded, at);
    if (project.settings.patchOffset > static_cast<int64_t>(stub.size()))
        throw BuildError(project.file.string() +
                         ": uninstaller.patch_offset lies beyond the installer's end");
    updatePeChecksum(stub);

    out.headerSize = static_cast<int64_t>(header.size());
    out.scriptSize = h.scriptLength;
    out.archiveSize = h.archiveLength;
    out.image = std::move(stub);
    return out;
}

}  // namespace halvorn::builder
