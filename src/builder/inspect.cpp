// The installer read back: the same checks in the same order as the stub, with what each part
// holds printed along the way.
#include "builder/inspect.h"

#include <algorithm>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <string>

#include "codec/block_decoder.h"
#include "core/checksum.h"
#include "format/archive.h"
#include "format/archive_reader.h"
#include "format/payload_header.h"
#include "format/pe_image.h"
#include "format/script_records.h"
#include "format/script_settings.h"

namespace halvorn::builder {
namespace {

constexpr const char* kNoInstallationData = "There is no installation data present.";

// A text in double quotes with its control bytes escaped, one line however long.
std::string quoted(const String& s) {
    std::string out = "\"";
    for (char c : s.view()) {
        switch (c) {
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20)
                    out += String::formatted("\\x%02X", static_cast<unsigned char>(c)).c_str();
                else
                    out += c;
        }
    }
    return out + "\"";
}

std::string hex(uint64_t v) {
    return String::formatted("0x%llX", static_cast<unsigned long long>(v)).c_str();
}

std::string stampText(const FileStamp& s) {
    if (s.month == 0) return "no date";
    std::string t = String::formatted("%04d-%02d-%02d", s.year, s.month, s.day).c_str();
    if (s.hour >= 0) t += String::formatted(" %02d:%02d:%02d", s.hour, s.minute, s.second).c_str();
    return t;
}

std::string flagNames(uint64_t flags) {
    std::string names;
    for (int bit = 0; bit < 64; ++bit) {
        if ((flags >> bit & 1) == 0) continue;
        const char* name = productFlagName(bit);
        names += names.empty() ? "" : " ";
        names += name != nullptr ? name : "bit" + std::to_string(bit);
    }
    return names.empty() ? "(none)" : names;
}

class Printer {
public:
    explicit Printer(std::ostream& out) : out_(out) {}
    void heading(const std::string& h) { out_ << h << "\n"; }
    void line(const std::string& name, const std::string& value) {
        out_ << "  " << std::left << std::setw(24) << name << " " << value << "\n";
    }
    void text(const std::string& name, const String& value) { line(name, quoted(value)); }
    void number(const std::string& name, int64_t value) { line(name, std::to_string(value)); }
    void color(const std::string& name, int32_t value) {
        line(name, value < 0 ? std::to_string(value)
                             : String::formatted("0x%06X (#%02X%02X%02X)", value, value & 0xFF,
                                                 (value >> 8) & 0xFF, (value >> 16) & 0xFF)
                                   .c_str());
    }
    std::ostream& raw() { return out_; }

private:
    std::ostream& out_;
};

void printSettings(Printer& p, const ScriptSettings& s) {
    p.heading("Settings");
    p.line("ProductFlags", hex(s.productFlags) + " " + flagNames(s.productFlags));
    p.text("TaskbarText", s.taskbarText);
    p.text("DisplayTitle", s.displayTitle);
    p.line("TitleSize", String::fromDouble(s.titleSize, 3).c_str());
    p.number("DialogPosition", s.dialogPosition);
    p.number("MinimumStepTime", s.minimumStepTime);
    p.number("ShortcutMode", s.shortcutMode);
    p.line("UninstallerStamp", stampText(s.uninstallerStamp));
    p.text("Publisher", s.publisher);
    p.text("DisplayName", s.productName);
    p.text("ProductDescription", s.productDescription);
    p.text("SharedPath", s.sharedPath);
    p.text("ProductStartMenu", s.productStartMenu);
    p.text("DisplayVersion", s.displayVersion);
    p.text("DefaultInstallDir", s.defaultInstallDir);
    p.text("ProductRegistry", s.productRegistry);
    p.number("BitmapSize", s.bitmapSize);
    p.number("StretchMode", s.stretchMode);
    for (size_t i = 0; i < s.licenseTexts.size(); ++i)
        p.line("LicenseTexts[" + std::to_string(i) + "]",
               std::to_string(s.licenseTexts[i].length()) + " bytes");
    for (size_t i = 0; i < s.readmeTexts.size(); ++i)
        p.line("ReadmeTexts[" + std::to_string(i) + "]",
               std::to_string(s.readmeTexts[i].length()) + " bytes");
    p.text("UninstallSubdir", s.uninstallSubdir);
    p.text("VolumeBaseName", s.volumeBaseName);
    p.text("UninstallerName", s.uninstallerName);
    p.text("UninstallName", s.uninstallName);
    p.text("InstallDirValue", s.installDirValue);
    p.number("PictureBorder", s.pictureBorder);
    p.color("TitleColor", s.titleColor);
    p.number("TitleShadow", s.titleShadow);
    p.number("TitlePosition", s.titlePosition);
    p.text("TitleFont", s.titleFont);
    p.color("TopColor", s.topColor);
    p.color("BottomColor", s.bottomColor);
    p.line("BackgroundBitmap", s.backgroundBitmap.empty()
                                   ? "none"
                                   : std::to_string(s.backgroundBitmap.length()) + " bytes, BitmapTPI " +
                                         std::to_string(s.bitmapTPI));
    p.number("SubtitlePosition", s.subtitlePosition);
    if (s.subtitlePosition != 0) {
        p.color("SubtitleColor", s.subtitleColor);
        p.line("SubtitleSize", String::fromDouble(s.subtitleSize, 3).c_str());
        p.text("SubtitleText", s.subtitleText);
        p.text("SubtitleFont", s.subtitleFont);
    }
    if (s.has(ProductFlag::RequireMasterProduct)) p.text("MasterProductName", s.masterProductName);
    p.text("DesktopFolderName", s.desktopFolderName);
    p.line("DesktopFolderIcon", std::to_string(s.desktopFolderIcon.length()) + " bytes");
    p.text("PreInstallBatch", s.preInstallBatch);
    p.text("PostInstallBatch", s.postInstallBatch);
    p.text("ExitBatch", s.exitBatch);
    p.text("UninstallBatch1", s.uninstallBatch1);
    p.text("UninstallBatch2", s.uninstallBatch2);
    p.text("UpgradeBatch", s.upgradeBatch);
    p.text("ReinstallBatch", s.reinstallBatch);
    p.line("ExcludedSystems", hex(s.excludedSystems));
    p.number("ArchiveFromFile", s.archiveFromFile);
    p.number("AdminRequirement", s.adminRequirement);
    p.text("FinishOpenFile", s.finishOpenFile);
    p.text("FinishRunProgram", s.finishRunProgram);
    p.text("FinishOpenItem", s.finishOpenItem);
    p.text("InstallNotifyURL", s.installNotifyURL);
    p.text("UpgradeNotifyURL", s.upgradeNotifyURL);
    p.text("ReinstallNotifyURL", s.reinstallNotifyURL);
    p.text("NotifyURL", s.notifyURL);
    p.number("FirstVolumeId", s.firstVolumeId);
    p.text("WarnBelowVersion", s.warnBelowVersion);
    p.text("InstallPassword", s.installPassword);
    p.text("MinimumUpgradeVersion", s.minimumUpgradeVersion);
    p.text("FirewallRules", s.firewallRules);
    if (s.has(ProductFlag::UninstallSupport))
        p.line("UninstallerPatch", "offset " + std::to_string(s.patchOffset) + ", " +
                                       std::to_string(s.patchBytes.length()) + " bytes");
}

void printRecords(Printer& p, const ScriptRecords& r) {
    p.heading("Deletions (" + std::to_string(r.deletions.size()) + ")");
    for (const FileDeletion& d : r.deletions)
        p.raw() << "  " << quoted(d.fileSpec) << " condition " << int(d.condition) << " value "
                << quoted(d.value) << " flags " << hex(static_cast<uint32_t>(d.flags)) << "\n";
    p.heading("Associations (" + std::to_string(r.associations.size()) + ")");
    for (const FileAssociation& a : r.associations)
        p.raw() << "  " << quoted(a.extension) << " type " << quoted(a.fileType) << " "
                << quoted(a.typeDescription) << " verb " << quoted(a.verb) << " " << quoted(a.verbLabel)
                << " command " << quoted(a.command) << " language " << quoted(a.language) << " icon "
                << quoted(a.icon) << " flags " << hex(static_cast<uint32_t>(a.flags)) << "\n";
    p.heading("Shortcuts (" + std::to_string(r.shortcuts.size()) + ")");
    for (const ShortcutRecord& s : r.shortcuts)
        p.raw() << "  " << quoted(s.name) << " -> " << quoted(s.target) << " icon " << quoted(s.icon)
                << " arguments " << quoted(s.arguments) << " working_dir " << quoted(s.workingDir)
                << " desktop " << int(s.desktop) << " start_menu " << int(s.startMenu) << " startup "
                << int(s.startup) << " extra_folder " << quoted(s.extraFolder) << " permanent "
                << int(s.permanent) << "\n";
    p.heading("Root shortcut");
    p.text("RootShortcutTarget", r.rootShortcutTarget);
    p.text("RootShortcutName", r.rootShortcutName);
    p.heading("Uninstall values (" + std::to_string(r.uninstallValues.size()) + ")");
    for (const UninstallData& u : r.uninstallValues)
        p.raw() << "  " << quoted(u.valueName) << " type " << int(u.valueType) << " value " << quoted(u.value)
                << "\n";
    p.heading("Windows to close (" + std::to_string(r.windows.size()) + ")");
    for (const AutoCloseEntry& w : r.windows)
        p.raw() << "  class " << quoted(w.className) << " title " << quoted(w.title) << " when "
                << hex(w.when) << "\n";
    const LanguageTable& t = r.languages;
    p.heading("Languages (" + std::to_string(t.names.size()) + ", " + std::to_string(t.strings.size()) +
              " strings)");
    for (size_t i = 0; i < t.names.size(); ++i) {
        p.raw() << "  [" << i << "] " << quoted(t.names[i])
                << (static_cast<int>(i) == t.current ? " (current)" : "") << "\n";
        for (size_t id = 0; id < t.strings.size(); ++id)
            if (!t.strings[id][i].empty())
                p.raw() << "    " << std::setw(4) << id << " " << quoted(t.strings[id][i]) << "\n";
    }
}

int inspectArchive(Printer& p, const uint8_t* archive, int64_t length, const PayloadHeader& h,
                   const ScriptSettings& s) {
    const bool verify = s.has(ProductFlag::VerifyChecksums);
    const bool compressed = s.has(ProductFlag::CompressedArchive);
    const uint32_t checksum = BlockChecksum(archive, static_cast<int32_t>(length));
    p.line("ArchiveChecksum",
           hex(h.archiveChecksum) +
               (checksum == h.archiveChecksum ? " (matches)" : " (the archive gives " + hex(checksum) + ")"));
    if (checksum != h.archiveChecksum) return kCodeArchiveChecksum;

    p.heading("Files (" + std::to_string(h.fileCount) + ")");
    // The installer's own queue, so that inspect takes entries exactly as the installer does.
    ChunkQueue queue;
    int64_t position = 0;
    int64_t left = length;
    int chunks = 0;
    for (int32_t i = 0; i < h.fileCount; ++i) {
        ByteView frame;
        while (!queue.take(frame)) {
            ByteReader reader(archive + position,
                              static_cast<size_t>(std::min<int64_t>(left, kChunkHeaderSize)));
            ArchiveChunkHeader chunk;
            fields(reader, chunk, left - kChunkHeaderSize);
            if (!reader.ok()) return reader.failure();
            position += kChunkHeaderSize;
            left -= kChunkHeaderSize;
            const uint8_t* stored = archive + position;
            if (verify && BlockChecksum(stored, chunk.storedSize) != chunk.checksum)
                return kCodeChunkChecksum;
            std::vector<uint8_t> decoded;
            if (compressed) {
                if (!DecompressBlock(stored, static_cast<size_t>(chunk.storedSize), decoded))
                    return kCodeChunkDoesNotDecompress;
            } else {
                decoded.assign(stored, stored + chunk.storedSize);
            }
            queue.push(std::move(decoded));
            position += chunk.storedSize;
            left -= chunk.storedSize;
            ++chunks;
        }
        ByteReader reader(frame.data, frame.size);
        ArchiveEntry e;
        if (!readArchiveEntry(reader, e, h.fileSizes[static_cast<size_t>(i)])) return reader.failure();
        if (!destinationKindValid(e.kind)) return kCodeBadDestinationKind;
        p.raw() << "  " << std::setw(4) << i << " " << quoted(e.name) << " " << destinationKindName(e.kind)
                << " flags " << hex(static_cast<uint32_t>(e.flags)) << " attributes " << e.attributes << " "
                << e.data.length() << " bytes checksum " << hex(e.dataChecksum) << " stamp "
                << stampText(e.stamp) << " text " << quoted(e.text);
        if (e.asksForShortcut()) p.raw() << " icon " << quoted(e.icon);
        p.raw() << " arguments " << quoted(e.arguments) << " target " << quoted(e.target) << " working_dir "
                << quoted(e.workingDir) << "\n";
    }
    if (left != 0) return kCodeArchiveLeftOver;
    if (!queue.empty()) return kCodeEntryBytesLeftOver;
    p.line("Chunks", std::to_string(chunks) + (compressed ? " compressed" : " stored"));
    return 0;
}

int inspect(const std::vector<uint8_t>& file, Printer& p, const VolumeSource& volumes) {
    PeLayout layout;
    PeSection section;
    const int found = findSection(file.data(), file.size(), kPayloadSectionName, layout, section);
    if (found == kSectionMissing) {
        p.raw() << kNoInstallationData << "\n";
        return 1;
    }
    if (found != kSectionFound) return found;
    if (section.rawOffset == 0) return kCodeSectionOffsetZero;
    if (section.rawOffset > file.size()) return kCodeSectionSeekFailed;
    p.heading("Payload");
    p.line("Section", ".setup at file offset " + std::to_string(section.rawOffset) + ", " +
                          std::to_string(section.rawSize) + " bytes (" + std::to_string(layout.sectionCount) +
                          " sections)");

    // The loader maps the section's raw bytes and zero-fills up to its virtual size.
    std::vector<uint8_t> payload(
        file.begin() + section.rawOffset,
        file.begin() + std::min<size_t>(file.size(), size_t(section.rawOffset) + section.rawSize));
    // A damaged virtual size must not make inspect allocate gigabytes: the file bounds it.
    if (payload.size() < section.virtualSize)
        payload.resize(std::min<size_t>(section.virtualSize, file.size()), 0);
    ByteReader reader(payload.data(), payload.size());
    PayloadHeader h;
    if (!readPayloadHeader(reader, h)) {
        if (reader.failure() == kNewerEngineCode) {
            p.raw() << engineVersionMessage(h.engineVersion, "Halvorn Setup").c_str() << "\n";
            return 1;
        }
        return reader.failure();
    }
    p.number("EngineVersion", h.engineVersion);
    p.number("ScriptLength", h.scriptLength);
    p.line("ScriptKey", hex(h.scriptKey));
    p.number("SectionDataEnd", h.sectionDataEnd);
    p.number("FileCount", h.fileCount);
    p.number("ArchiveLength", h.archiveLength);
    if (reader.remaining() < static_cast<size_t>(h.scriptLength)) return kCodeScriptDoesNotDecompress;
    std::vector<uint8_t> script(
        payload.begin() + static_cast<std::ptrdiff_t>(reader.position()),
        payload.begin() +
            static_cast<std::ptrdiff_t>(reader.position() + static_cast<size_t>(h.scriptLength)));
    DescrambleScript(script, h.scriptKey);
    if (!DecompressInPlace(script)) return kCodeScriptDoesNotDecompress;
    const uint32_t scriptChecksum = BlockChecksum(script.data(), static_cast<int32_t>(script.size()));
    p.line("Script", std::to_string(script.size()) + " bytes decompressed, checksum " +
                         (scriptChecksum == h.scriptKey ? "matches ScriptKey" : hex(scriptChecksum)));

    ScriptReader scriptReader(script.data(), script.size());
    scriptReader.setExpectedScriptKey(h.scriptKey);
    scriptReader.setFileLength(static_cast<int64_t>(file.size()));
    ScriptSettings settings;
    ScriptRecords records;
    const bool settingsRead = readSettings(scriptReader, settings);
    const bool recordsRead = settingsRead && readRecords(scriptReader, records);
    printSettings(p, settings);
    if (!settingsRead) return scriptReader.failure();
    printRecords(p, records);
    if (!recordsRead) return scriptReader.failure();

    const uint32_t stub = stubChecksum(file.data(), section.rawOffset);
    const bool stubOk = stub == h.stubChecksum;
    p.heading("Checksums");
    p.line("StubChecksum",
           hex(h.stubChecksum) + (stubOk ? " (matches)"
                                         : " (the stub gives " + hex(stub) +
                                               (settings.has(ProductFlag::VerifyChecksums)
                                                    ? ")"
                                                    : "; not tested: VerifyChecksums is off)")));
    if (!stubOk && settings.has(ProductFlag::VerifyChecksums)) return kCodeStubChecksum;
    const uint32_t peStored = getU32(file, layout.peOffset + pe::kCheckSum);
    const uint32_t peActual = peChecksum(file.data(), file.size(), layout.peOffset + pe::kCheckSum);
    p.line("PE checksum",
           hex(peStored) + (peStored == peActual ? " (matches)" : " (the file gives " + hex(peActual) + ")"));

    const int64_t archiveStart = archiveOffset(h);
    // What the installer itself holds: up to SectionDataEnd of the mapped section, or with
    // ArchiveFromFile everything from the archive's start to the file's end.
    const int64_t end = settings.archiveFromFile != 0
                            ? static_cast<int64_t>(file.size()) - section.rawOffset
                            : std::min<int64_t>(h.sectionDataEnd, static_cast<int64_t>(payload.size()));
    const int64_t available = std::clamp<int64_t>(end - archiveStart, 0, h.archiveLength);
    const uint8_t* embedded = settings.archiveFromFile != 0 ? file.data() + section.rawOffset + archiveStart
                                                            : payload.data() + archiveStart;
    if (available == h.archiveLength) return inspectArchive(p, embedded, h.archiveLength, h, settings);
    if (settings.archiveFromFile == 0 && h.sectionDataEnd > static_cast<int64_t>(payload.size()))
        return kCodeArchiveChecksum;  // the header promises more than the section holds

    p.heading("Volumes");
    p.line("In the installer",
           std::to_string(available) + " of " + std::to_string(h.archiveLength) + " archive bytes");
    if (!volumes) {
        p.raw() << "  The archive continues in volume files (" << h.archiveLength - available
                << " bytes), which inspect does not read.\n";
        return 0;
    }
    std::vector<uint8_t> archive(embedded, embedded + available);
    archive.reserve(static_cast<size_t>(h.archiveLength));
    uint32_t expectedId = static_cast<uint32_t>(settings.firstVolumeId);
    for (int number = 2; static_cast<int64_t>(archive.size()) < h.archiveLength; ++number, ++expectedId) {
        const std::string name =
            std::string(settings.volumeBaseName.c_str()) + std::to_string(number) + ".VOV";
        const std::optional<std::vector<uint8_t>> volume = volumes(name);
        if (!volume) {
            p.line(name, "missing: the installer asks for it");
            return 1;
        }
        if (volume->size() <= 4) {
            p.line(name, std::to_string(volume->size()) + " bytes: the installer asks for the right file");
            return 1;
        }
        const int32_t id = static_cast<int32_t>(getU32(*volume, 0));
        if (id != static_cast<int32_t>(expectedId)) {
            p.line(name, "identifier " + std::to_string(id) + ", the installer expects " +
                             std::to_string(static_cast<int32_t>(expectedId)) +
                             " and asks for the right file");
            return 1;
        }
        const int64_t missing = h.archiveLength - static_cast<int64_t>(archive.size());
        const int64_t held = static_cast<int64_t>(volume->size()) - 4;
        const int64_t taken = std::min(held, missing);
        archive.insert(archive.end(), volume->begin() + 4, volume->begin() + 4 + taken);
        p.line(name, "identifier " + std::to_string(id) + ", " + std::to_string(taken) + " archive bytes" +
                         (held > taken ? ", " + std::to_string(held - taken) +
                                             " bytes after the archive's end (not read)"
                                       : ""));
    }
    return inspectArchive(p, archive.data(), h.archiveLength, h, settings);
}

}  // namespace

VolumeSource volumesBeside(const std::filesystem::path& installer) {
    const std::filesystem::path folder = installer.parent_path();
    return [folder](const std::string& name) -> std::optional<std::vector<uint8_t>> {
        std::ifstream in(folder / name, std::ios::binary);
        if (!in) return std::nullopt;
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
}

int inspectInstaller(const std::vector<uint8_t>& file, std::ostream& out, const VolumeSource& volumes) {
    Printer p(out);
    const int code = inspect(file, p, volumes);
    if (code > 1)
        out << "Damaged installer: error code " << code << "\n";
    else if (code == 0)
        out << "Installer is sound.\n";
    return code;
}

}  // namespace halvorn::builder
