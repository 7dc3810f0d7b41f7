// Finding, checking and decoding the payload section; the damaged-installer report; the
// uninstaller image.
#include "startup/payload.h"

#include "codec/block_decoder.h"
#include "core/fatal.h"
#include "platform/module_image.h"
#include "startup/script_reader.h"
#include "startup/session.h"

namespace halvorn {

// Turns the installer's own file into a decoded script and later into an uninstaller. OpenPayload
// locates the section by reading the file, then takes header and script from the mapped image;
// CheckPayload tests the payload against the script's settings, and BuildUninstallerImage cuts the
// section out of the file's bytes. They share the file and the payload reader held in the session,
// so OpenPayload has to come first. Damage ends the run through ReportCorruptInstaller with a
// code, while a missing section, a newer engine and an unreadable archive have messages of their
// own.
const char* const kNoInstallationData =
    "This program performs installations and uninstallations.\r\n"
    "There is no installation data present.\r\n"
    "No uninstallation parameters were specified.\r\n\r\n"
    "You should not delete this program or execute it directly.";

namespace {

constexpr const char* kCorruptInstaller =
    "This installation program is corrupt.  This is usually caused by a faulty download, but it can also be "
    "caused by a virus on your computer.  The installation cannot proceed.\r\n\r\n"
    "Delete the corrupted installer (to prevent caching), then re-download it.  If the problem persists, "
    "check "
    "your system for viruses.\r\n\r\nError code: %d";

// Fills the code into a message whose only conversion is %d ("%%" is a percent sign). A language
// string comes from the script, so any other conversion is left as it stands rather than given to
// printf.
String withCode(const String& message, int code) {
    // With code 7, "100%% read, code %d" becomes "100% read, code 7", while a "%s" is copied
    // unchanged. Both handled pairs skip their second character, so the "d" of "%%d" is plain
    // text.
    String out;
    for (int32_t i = 0; i < message.length(); ++i) {
        const char c = message[i];
        if (c == '%' && message[i + 1] == 'd') {
            out.append(String::fromInt(code));
            ++i;
        } else if (c == '%' && message[i + 1] == '%') {
            out.appendChar('%');
            ++i;
        } else {
            out.appendChar(c);
        }
    }
    return out;
}

}  // namespace

void ReportCorruptInstaller(Session& session, int code) {
    // Empty until the language table has been read, so damage found while the script is being
    // opened shows the built-in text.
    const String own = LanguageString(session, StringId::DamagedInstaller);
    fatalText(withCode(own.empty() ? String(kCorruptInstaller) : own, code).c_str());
}

void OpenPayload(Session& session) {
    File& file = session.ownFile;
    PayloadReader& payload = session.payload;
    const ReadAt readAt = [&file](uint32_t offset, void* buffer, uint32_t n) {
        // The file takes a signed 32-bit offset. 0x80000000 would turn negative in the cast, so
        // such an offset counts as a failed read.
        return offset <= 0x7FFFFFFFu &&
               file.readAt(buffer, static_cast<int32_t>(n), static_cast<int32_t>(offset));
    };
    const int found = payload.findSection(InstallerFile{readAt, file.size64()});
    if (found == kSectionMissing) fatalText(kNoInstallationData);
    if (found != 0) ReportCorruptInstaller(session, found);

    // The payload is read where the loader mapped it, bounded by the mapped image.
    const platform::ModuleImage image = platform::ownModuleImage();
    const size_t va = payload.section().virtualAddress;
    // With an image of 0x8000 bytes and a section at 0x5000, the view holds 0x3000 bytes. Testing
    // `va` first keeps the subtraction from wrapping; a section at or past the end gives an empty
    // view.
    const ByteView mapped =
        image.base && va < image.size ? ByteView{image.base + va, image.size - va} : ByteView{};
    const int header = payload.readHeader(mapped);
    // Tested before the general case, which would report a newer engine's payload as damage.
    if (header == kNewerEngineCode)
        fatalText(engineVersionMessage(payload.header().engineVersion, session.caption).c_str());
    if (header != 0) ReportCorruptInstaller(session, header);
    if (const int code = payload.decodeScript()) ReportCorruptInstaller(session, code);
}

void CheckPayload(Session& session, size_t reservedAt) {
    const PayloadReader& payload = session.payload;
    const ScriptSettings& settings = session.settings();
    if (const int code = payload.checkScript(settings, reservedAt)) ReportCorruptInstaller(session, code);
    // An archive that goes on in volume files is checked once they are there (the archive phase).
    if (!payload.archiveInInstaller(settings)) return;
    const int code = payload.checkArchive(settings, nullptr);
    // A failed read is no proof of damage, so it does not get the damaged-installer message.
    if (code == kArchiveUnreadable) fatalText("Error code 2: failed to read archive data");
    if (code != 0) ReportCorruptInstaller(session, code);
}

std::vector<uint8_t> BuildUninstallerImage(Session& session) {
    File& file = session.ownFile;
    const PayloadReader& payload = session.payload;
    const ScriptSettings& settings = session.settings();
    const uint32_t stubEnd = payload.section().rawOffset;
    String bytes;
    if (stubEnd > 0x7FFFFFFFu || !file.readRange(bytes, 0, static_cast<int32_t>(stubEnd)))
        ReportCorruptInstaller(session, kCodeStubUnreadable);
    std::vector<uint8_t> image(bytes.data(), bytes.data() + bytes.length());
    bytes.clear();
    // The stub is tested as it stands in the file, so this has to come before the header edit and
    // the patch below, which change its bytes.
    if (const int code = payload.checkStub(image.data(), image.size(), settings))
        ReportCorruptInstaller(session, code);

    // Summed in 64 bits so that two large 32-bit values cannot wrap. With the section at 40000,
    // 10000 bytes long, in a file of 52000, 2000 bytes follow it; zero or less means there is
    // nothing to append.
    const int64_t afterSection = static_cast<int64_t>(stubEnd) + payload.section().rawSize;
    const int64_t rest = static_cast<int64_t>(file.size()) - afterSection;
    if (rest > 0) {
        if (afterSection > 0x7FFFFFFF ||
            !file.readRange(bytes, static_cast<int32_t>(afterSection), static_cast<int32_t>(rest)))
            ReportCorruptInstaller(session, kCodeTrailerUnreadable);
        image.insert(image.end(), bytes.data(), bytes.data() + bytes.length());
    }
    removeSectionEntry(image, payload.layout(), payload.section());
    applyPatch(image, settings.patchOffset, settings.patchBytes);
    return image;
}

}  // namespace halvorn
