// The stub reading its payload, run for real: installers are composed here from the stub and a
// script written through the same field lists the builder uses, then damaged field by field or
// byte by byte and started under the real loader with the user interface automated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "codec/block_encoder.h"
#include "core/checksum.h"
#include "format/payload_header.h"
#include "format/pe_image.h"
#include "format/script_records.h"
#include "format/script_settings.h"
#include "platform/process.h"
#include "startup/payload.h"
#include "startup/script_reader.h"
#include "startup/session.h"
#include "system/system_folders.h"
#include "system/system_info.h"
#include "ui/automation.h"
#include "win_test_support.h"

namespace halvorn {
namespace {

using Bytes = std::vector<uint8_t>;
using test::ScratchFolder;

constexpr const char* kCorrupt =
    "This installation program is corrupt.  This is usually caused by a faulty download, but it can also be "
    "caused by a virus on your computer.  The installation cannot proceed.\r\n\r\n"
    "Delete the corrupted installer (to prevent caching), then re-download it.  If the problem persists, "
    "check "
    "your system for viruses.\r\n\r\nError code: ";

String corrupt(int code) {
    return String(kCorrupt) + String::fromInt(code);
}

String stubPath() {
    return test::besideTestProgram("..\\..\\src\\stub\\halvorn-stub.exe");
}

Bytes readBytes(const String& path) {
    const std::string s = test::readWholeFile(path);
    return Bytes(s.begin(), s.end());
}

void writeBytes(const String& path, const Bytes& b) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
}

uint32_t alignUp(uint32_t v, uint32_t a) {
    return (v + a - 1) / a * a;
}

// Appends a section to a program image the way a loader accepts it: after the last section in
// memory and at the end of the file, with the image size and section count adjusted.
uint32_t addSection(Bytes& file, const Bytes& data, const char* name) {
    const uint32_t pe = getU16(file, pe::kPeOffsetField);
    const uint16_t count = getU16(file, pe + pe::kSectionCount);
    const uint32_t table = pe + pe::kOptionalHeader + getU16(file, pe + pe::kOptionalHeaderSize);
    const uint32_t sectionAlign = getU32(file, pe + pe::kSectionAlignment);
    const uint32_t fileAlign = getU32(file, pe + pe::kFileAlignment);
    uint32_t end = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t e = table + i * pe::kSectionEntrySize;
        const uint32_t size =
            std::max(getU32(file, e + pe::kSectionVirtualSize), getU32(file, e + pe::kSectionRawSize));
        end = std::max(end, getU32(file, e + pe::kSectionVirtualAddress) + size);
    }
    const uint32_t entry = table + count * pe::kSectionEntrySize;
    EXPECT_LE(entry + pe::kSectionEntrySize, getU32(file, pe + pe::kSizeOfHeaders));
    const uint32_t va = alignUp(end, sectionAlign);
    const uint32_t rawOffset = alignUp(static_cast<uint32_t>(file.size()), fileAlign);
    const uint32_t rawSize = alignUp(static_cast<uint32_t>(data.size()), fileAlign);
    for (int i = 0; i < 8; ++i) file[entry + i] = static_cast<uint8_t>(name[i] ? name[i] : 0);
    for (int i = static_cast<int>(std::strlen(name)); i < 8; ++i) file[entry + i] = 0;
    putU32(file, entry + pe::kSectionVirtualSize, static_cast<uint32_t>(data.size()));
    putU32(file, entry + pe::kSectionVirtualAddress, va);
    putU32(file, entry + pe::kSectionRawSize, rawSize);
    putU32(file, entry + pe::kSectionRawOffset, rawOffset);
    putU32(file, entry + pe::kSectionCharacteristics, 0x40000040);  // initialised data, readable
    putU16(file, pe + pe::kSectionCount, static_cast<uint16_t>(count + 1));
    putU32(file, pe + pe::kSizeOfImage, alignUp(va + static_cast<uint32_t>(data.size()), sectionAlign));
    putU32(file, pe + pe::kSizeOfInitializedData, getU32(file, pe + pe::kSizeOfInitializedData) + rawSize);
    file.resize(rawOffset, 0);
    file.insert(file.end(), data.begin(), data.end());
    file.resize(rawOffset + rawSize, 0);
    return rawOffset;
}

// A small, valid script: every setting at its initial value plus what the checks require.
struct Parts {
    ScriptSettings settings;
    ScriptRecords records;
    PayloadHeader header;
    std::optional<uint32_t> key;          // the script's checksum unless set
    std::optional<int32_t> scriptLength;  // the block's length unless set
    Bytes stub;
    std::function<void(Bytes&)> editScriptBlock;  // after scrambling

    Parts() {
        settings.productName = "Payload Test";
        settings.volumeBaseName = "vol";
        records.languages.names = {"English"};
        records.languages.strings = {{"Title"}, {"Hello <Product>"}};
    }
};

Bytes composeInstaller(Parts parts) {
    ScriptWriter w;
    writeSettings(w, parts.settings);
    writeRecords(w, parts.records);
    const Bytes script = w.take();
    const uint32_t key =
        parts.key.value_or(BlockChecksum(script.data(), static_cast<int32_t>(script.size())));
    Bytes block = CompressBlock(script.data(), script.size(), CompressionLevel::Fast);
    ScrambleScript(block, key);
    if (parts.editScriptBlock) parts.editScriptBlock(block);
    PayloadHeader& h = parts.header;
    h.scriptLength = parts.scriptLength.value_or(static_cast<int32_t>(block.size()));
    h.scriptKey = key;
    // No product files: the archive is empty, and its checksum is that of no bytes.
    if (h.archiveLength == 0 && h.archiveChecksum == 0) h.archiveChecksum = BlockChecksum("", 0);
    // The section holds what the header says it does, as the builder writes it.
    if (h.sectionDataEnd == 0) h.sectionDataEnd = static_cast<int32_t>(archiveOffset(h) + h.archiveLength);
    ByteWriter hw;
    writePayloadHeader(hw, h);
    Bytes section = hw.take();
    section.insert(section.end(), block.begin(), block.end());
    Bytes file = parts.stub.empty() ? readBytes(stubPath()) : parts.stub;
    const uint32_t rawOffset = addSection(file, section, kPayloadSectionName);
    putU32(file, rawOffset + 16, stubChecksum(file.data(), rawOffset));
    return file;
}

struct RunResult {
    int64_t exitCode = -1;
    std::vector<String> boxTexts;
};

// Starts `application` with a command line naming `commandFile` (the file the stub reads its
// section table from) and collects the texts of the message boxes it showed.
RunResult runInstaller(const ScratchFolder& dir, const String& application,
                       const String& commandFile = String()) {
    const String record = dir / "ui.txt";
    std::remove(record.c_str());
    test::ScopedEnvironment automation("HALVORN_AUTOMATION", record.c_str());
    test::ScopedEnvironment answers("HALVORN_ANSWERS", "");
    RunResult r;
    uint32_t code = 0;
    // Automatic mode into the scratch folder: a payload that reads cleanly goes on to install its
    // (empty) product there without asking anything.
    const String line = String("\"") + (commandFile.empty() ? application : commandFile) + "\" /a /d:\"" +
                        (dir / "product") + "\"";
    if (platform::runAndWait(application.c_str(), line.c_str(), code)) r.exitCode = code;
    const std::string text = test::readWholeFile(record);
    size_t pos = 0;
    while ((pos = text.find("\r\ntext=", pos)) != std::string::npos) {
        pos += 7;
        const size_t end = text.find("\r\n", pos);
        r.boxTexts.push_back(String(text.substr(pos, end - pos)));
    }
    return r;
}

String escaped(const String& text) {
    return ui::Automation::escape(text);
}

// Every run ends with exit code 1; `expected` is the one message box's text, or empty for a
// payload that reads cleanly (no box at all: it installs silently).
void expectOutcome(const RunResult& r, const String& expected, const char* what) {
    EXPECT_EQ(r.exitCode, 1) << what;
    if (expected.empty()) {
        EXPECT_TRUE(r.boxTexts.empty()) << what << ": " << (r.boxTexts.empty() ? "" : r.boxTexts[0].c_str());
    } else {
        ASSERT_EQ(r.boxTexts.size(), 1u) << what;
        EXPECT_EQ(r.boxTexts[0], escaped(expected)) << what;
    }
}

class PayloadRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::exists(stubPath())) GTEST_SKIP() << "the stub is not built: " << stubPath().c_str();
    }
    // Runs the installer made of `parts`; an empty `expected` means a clean read (no box).
    void expectRun(const Parts& parts, const String& expected, const char* what) {
        ScratchFolder dir("payload");
        const String path = dir / "setup.exe";
        writeBytes(path, composeInstaller(parts));
        expectOutcome(runInstaller(dir, path), expected, what);
    }
};

// One installer of a table: how it differs from the clean one, and what it must show.
struct RunCase {
    const char* what;
    std::function<void(Parts&)> edit;
    String expected;
};

TEST_F(PayloadRun, CleanPayloadReadsAndEndsWithExitCode1) {
    expectRun(Parts(), "", "clean");
}

TEST_F(PayloadRun, HeaderDamageGivesItsCode) {
    const RunCase cases[] = {
        {"magic", [](Parts& p) { p.header.magic = 0xA4F23DE4; }, corrupt(20)},
        {"engine 2200", [](Parts& p) { p.header.engineVersion = 2200; }, ""},
        {"engine 1500", [](Parts& p) { p.header.engineVersion = 1500; }, ""},
        {"engine 2201", [](Parts& p) { p.header.engineVersion = 2201; },
         "The installer version (22.0) does not match the version of Halvorn Setup (22.0).  Close all "
         "applications and reinstall Halvorn Setup."},
        {"script length 0", [](Parts& p) { p.scriptLength = 0; }, corrupt(22)},
        {"script length limit", [](Parts& p) { p.scriptLength = kScriptLengthLimit; }, corrupt(22)},
        {"section data end", [](Parts& p) { p.header.sectionDataEnd = -1; }, corrupt(45)},
        {"file count", [](Parts& p) { p.header.fileCount = -1; }, corrupt(27)},
        {"archive length", [](Parts& p) { p.header.archiveLength = -1; }, corrupt(29)},
        {"file size max",
         [](Parts& p) {
             p.header.fileSizes = {kMaxFileSize};
             p.header.fileCount = 1;
         },
         // The header takes the largest size; the empty archive cannot hold it, which is found
         // before anything is asked or written.
         corrupt(28)},
        {"file size",
         [](Parts& p) {
             p.header.fileSizes = {0, kMaxFileSize + 1};
             p.header.fileCount = 2;
         },
         corrupt(28)},
        {"script block", [](Parts& p) { p.editScriptBlock = [](Bytes& b) { b[1] ^= 0x5A; }; }, corrupt(47)},
        {"script key", [](Parts& p) { p.key = 0x12345678; }, corrupt(25)},
    };
    for (const RunCase& c : cases) {
        Parts p;
        c.edit(p);
        expectRun(p, c.expected, c.what);
    }
}

TEST_F(PayloadRun, ScriptDamageGivesItsCode) {
    auto languages = [](Parts& p, size_t n) {
        p.records.languages.names.assign(n, String("L"));
        for (auto& s : p.records.languages.strings) s.assign(n, String("x"));
    };
    const RunCase cases[] = {
        {"step time 9999", [](Parts& p) { p.settings.minimumStepTime = 9999; }, ""},
        {"step time", [](Parts& p) { p.settings.minimumStepTime = 10000; }, corrupt(19)},
        {"volume name", [](Parts& p) { p.settings.volumeBaseName = " "; }, corrupt(21)},
        {"patch offset",
         [](Parts& p) {
             p.settings.productFlags = flagBit(ProductFlag::UninstallSupport);
             p.settings.patchOffset = 0x7FFFFFFF;
         },
         corrupt(23)},
        {"licence texts 20", [](Parts& p) { p.settings.licenseTexts.resize(20); }, ""},
        {"licence texts", [](Parts& p) { p.settings.licenseTexts.resize(21); }, corrupt(24)},
        {"readme texts", [](Parts& p) { p.settings.readmeTexts.resize(21); }, corrupt(26)},
        {"bitmap size", [](Parts& p) { p.settings.bitmapSize = 101; }, corrupt(39)},
        {"1001 deletions", [](Parts& p) { p.records.deletions.resize(1001); }, ""},
        {"1002 deletions", [](Parts& p) { p.records.deletions.resize(1002); }, corrupt(38)},
        {"associations", [](Parts& p) { p.records.associations.resize(10001); }, corrupt(36)},
        {"shortcuts", [](Parts& p) { p.records.shortcuts.resize(10001); }, corrupt(48)},
        {"uninstall values", [](Parts& p) { p.records.uninstallValues.resize(10001); }, corrupt(37)},
        {"1000 windows", [](Parts& p) { p.records.windows.resize(1000); }, ""},
        {"1001 windows", [](Parts& p) { p.records.windows.resize(1001); }, corrupt(41)},
        {"200 languages", [&](Parts& p) { languages(p, 200); }, ""},
        {"201 languages", [&](Parts& p) { languages(p, 201); }, corrupt(30)},
        {"no strings", [](Parts& p) { p.records.languages.strings.clear(); }, corrupt(31)},
        {"end marker", [](Parts& p) { p.records.endMarker = 1; }, corrupt(32)},
        // From the end marker on, the script's own damaged-installer text is used, placeholders
        // replaced and only %d filled in.
        {"end marker, own text",
         [](Parts& p) {
             p.records.endMarker = 1;
             p.records.languages.strings.resize(14, {""});
             p.records.languages.strings[13] = {"<product> is damaged (%d, %s, 100%%)."};
         },
         "Payload Test is damaged (32, %s, 100%)."},
    };
    for (const RunCase& c : cases) {
        Parts p;
        c.edit(p);
        expectRun(p, c.expected, c.what);
    }
}

TEST_F(PayloadRun, StubChecksumIsTestedOnlyWithOptionBit32) {
    Bytes stub = readBytes(stubPath());
    // A byte of the header padding behind the section table: covered by the checksum, harmless.
    const uint32_t pe = getU16(stub, pe::kPeOffsetField);
    const uint32_t headersEnd = getU32(stub, pe + pe::kSizeOfHeaders);
    for (const bool verify : {false, true}) {
        Parts p;
        if (verify) p.settings.productFlags = flagBit(ProductFlag::VerifyChecksums);
        expectRun(p, "", verify ? "verified, intact" : "unverified, intact");
        ScratchFolder dir("stubsum");
        const String path = dir / "setup.exe";
        Bytes file = composeInstaller(p);
        file[headersEnd - 1] ^= 0x01;
        writeBytes(path, file);
        expectOutcome(runInstaller(dir, path), verify ? corrupt(40) : String(), "modified stub");
    }
}

// The section table is read from the file the command line names, the payload from the image the
// loader mapped; so a copy with an edited table is read by a program that still loads.
class SectionTableRun : public PayloadRun {
protected:
    void SetUp() override {
        PayloadRun::SetUp();
        if (IsSkipped()) return;
        installer_ = composeInstaller(Parts());
        writeBytes(dir_ / "setup.exe", installer_);
        pe_ = getU16(installer_, pe::kPeOffsetField);
        count_ = getU16(installer_, pe_ + pe::kSectionCount);
        table_ = pe_ + pe::kOptionalHeader + getU16(installer_, pe_ + pe::kOptionalHeaderSize);
    }
    RunResult runWithTable(const Bytes& copy) {
        writeBytes(dir_ / "copy.exe", copy);
        return runInstaller(dir_, dir_ / "setup.exe", dir_ / "copy.exe");
    }
    uint32_t payloadEntry() const { return table_ + (count_ - 1) * pe::kSectionEntrySize; }

    ScratchFolder dir_{"sections"};
    Bytes installer_;
    uint32_t pe_ = 0, count_ = 0, table_ = 0;
};

TEST_F(SectionTableRun, SectionCountAndEntryChecks) {
    struct Case {
        const char* what;
        std::function<void(Bytes&)> edit;
        String expected;
    };
    const Case cases[] = {
        {"99 sections", [&](Bytes& b) { putU16(b, pe_ + pe::kSectionCount, 99); }, ""},
        {"100 sections", [&](Bytes& b) { putU16(b, pe_ + pe::kSectionCount, 100); }, corrupt(44)},
        {"3 sections", [&](Bytes& b) { putU16(b, pe_ + pe::kSectionCount, 3); }, corrupt(44)},
        {"4 sections, payload entry fourth",
         [&](Bytes& b) {
             const uint32_t fourth = table_ + 3 * pe::kSectionEntrySize;
             Bytes entry(b.begin() + payloadEntry(), b.begin() + payloadEntry() + pe::kSectionEntrySize);
             std::copy(entry.begin(), entry.end(), b.begin() + fourth);
             putU16(b, pe_ + pe::kSectionCount, 4);
         },
         ""},
        {"PE offset", [&](Bytes& b) { putU16(b, pe::kPeOffsetField, 0x1001); }, corrupt(43)},
        {"name in capitals", [&](Bytes& b) { b[payloadEntry() + 1] = 'S'; }, String(kNoInstallationData)},
        {"file offset 0", [&](Bytes& b) { putU32(b, payloadEntry() + pe::kSectionRawOffset, 0); },
         corrupt(9)},
        {"file offset unreachable",
         [&](Bytes& b) { putU32(b, payloadEntry() + pe::kSectionRawOffset, 0x80000000u); }, corrupt(10)},
        {"file offset past the end",
         [&](Bytes& b) {
             putU32(b, payloadEntry() + pe::kSectionRawOffset, static_cast<uint32_t>(b.size() + 512));
         },
         corrupt(35)},
    };
    for (const Case& c : cases) {
        Bytes copy = installer_;
        c.edit(copy);
        expectOutcome(runWithTable(copy), c.expected, c.what);
    }
}

TEST_F(PayloadRun, UninstallerImageRunsAndKeepsTrailingBytes) {
    ScratchFolder dir("uninstaller");
    Parts parts;
    parts.settings.productFlags =
        flagBit(ProductFlag::UninstallSupport) | flagBit(ProductFlag::VerifyChecksums);
    parts.settings.patchOffset = 0x40;  // inside the DOS stub's message, harmless to change
    parts.settings.patchBytes = "PATCHED";
    Bytes installer = composeInstaller(parts);
    const Bytes stub = readBytes(stubPath());
    const Bytes trailer = {'S', 'I', 'G', 0, 1, 2, 3, 4};
    installer.insert(installer.end(), trailer.begin(), trailer.end());
    writeBytes(dir / "setup.exe", installer);

    Session session;
    ASSERT_EQ(session.ownFile.open(dir / "setup.exe", File::OpenExisting | File::NoWrite | File::ShareRead),
              FileErrorCode::Success);
    PayloadReader& p = session.payload;
    const ReadAt readAt = [&installer](uint32_t offset, void* buffer, uint32_t n) {
        if (offset > installer.size() || n > installer.size() - offset) return false;
        std::memcpy(buffer, installer.data() + offset, n);
        return true;
    };
    ASSERT_EQ(p.findSection(InstallerFile{readAt, static_cast<int64_t>(installer.size())}), 0);
    const size_t sectionStart = p.section().rawOffset;
    ASSERT_EQ(p.readHeader(ByteView{installer.data() + sectionStart, installer.size() - sectionStart}), 0);
    session.settings() = parts.settings;
    const Bytes image = BuildUninstallerImage(session);
    session.ownFile.close();

    // The stub's own bytes come back, but for the patch and the headers the section touched.
    ASSERT_EQ(image.size(), stub.size() + trailer.size());
    EXPECT_EQ(Bytes(image.end() - 8, image.end()), trailer);
    EXPECT_EQ(std::string(image.begin() + 0x40, image.begin() + 0x47), "PATCHED");
    const uint32_t pe = getU16(stub, pe::kPeOffsetField);
    EXPECT_EQ(getU16(image, pe + pe::kSectionCount), getU16(stub, pe + pe::kSectionCount));
    EXPECT_EQ(getU32(image, pe + pe::kSizeOfInitializedData), getU32(stub, pe + pe::kSizeOfInitializedData));
    // The image size only shrinks by the raw size, so it stays at least the stub's.
    EXPECT_GE(getU32(image, pe + pe::kSizeOfImage), getU32(stub, pe + pe::kSizeOfImage));
    Bytes headers(image.begin() + 0x80, image.begin() + getU32(stub, pe + pe::kSizeOfHeaders));
    Bytes stubHeaders(stub.begin() + 0x80, stub.begin() + getU32(stub, pe + pe::kSizeOfHeaders));
    putU32(headers, pe + pe::kSizeOfImage - 0x80, 0);
    putU32(stubHeaders, pe + pe::kSizeOfImage - 0x80, 0);
    EXPECT_EQ(headers, stubHeaders);
    const uint32_t headersEnd = getU32(stub, pe + pe::kSizeOfHeaders);
    EXPECT_EQ(Bytes(image.begin() + headersEnd, image.end() - 8),
              Bytes(stub.begin() + headersEnd, stub.end()));

    writeBytes(dir / "unins000.exe", image);
    expectOutcome(runInstaller(dir, dir / "unins000.exe"), kNoInstallationData, "uninstaller image");
}

// The settings' processing, in process: defaults, folders and the command line's product name.
class SettingsProcessing : public ::testing::Test {
protected:
    // A fresh session reads `s`; `productName` stands for the name given with /n:.
    SetupScript read(const ScriptSettings& s, const char* productName = "") {
        ScriptWriter w;
        writeSettings(w, s);
        const Bytes bytes = w.take();
        ScriptReader reader(bytes.data(), bytes.size());
        Session session;
        session.options.productName = productName;
        readScriptSettings(session, reader);
        EXPECT_TRUE(reader.ok());
        return session.script;
    }
};

TEST_F(SettingsProcessing, DefaultsFollowTheProductNameAndPublisher) {
    ScriptSettings s;
    s.productName = "Script Name";
    s.publisher = "  ";
    s.volumeBaseName = "v";
    const SetupScript script = read(s, "Command Line Name");
    EXPECT_EQ(script.settings.productName, "Command Line Name");
    EXPECT_EQ(script.settings.productDescription, "Command Line Name");
    EXPECT_EQ(script.settings.sharedPath, "Command Line Name");            // a blank publisher is passed over
    EXPECT_EQ(script.settings.productStartMenu, "  \\Command Line Name");  // but counts as present here
    EXPECT_EQ(script.settings.uninstallName, "Command Line Name");
    const String programFiles = specialFolder(SpecialFolder::ProgramFiles);
    EXPECT_EQ(script.settings.defaultInstallDir, programFiles + "\\Command Line Name");
}

TEST_F(SettingsProcessing, FoldersAndInstallDirectoryForms) {
    const String programFiles = specialFolder(SpecialFolder::ProgramFiles);
    const String commonFiles = specialFolder(SpecialFolder::CommonFiles);
    struct Case {
        const char* installDir;
        String expected;
    };
    const Case cases[] = {
        {"<MASTER>", "<MASTER>"},
        {"HKLM\\Software\\X,Dir", "HKLM\\Software\\X,Dir"},
        {"hklm\\Software", programFiles + "\\hklm\\Software"},
        {"<OS>\\Tools", platform::windowsDirectory() + "\\Tools"},
        {"D:\\Apps\\%Version%", "D:\\Apps\\4.5"},
    };
    for (const Case& c : cases) {
        ScriptSettings s;
        s.productName = "P";
        s.publisher = "Pub";
        s.volumeBaseName = "v";
        s.displayVersion = "4.5";
        s.defaultInstallDir = c.installDir;
        s.productFlags = flagBit(ProductFlag::UninstallSupport);
        const SetupScript script = read(s);
        EXPECT_EQ(script.settings.defaultInstallDir, c.expected) << c.installDir;
        EXPECT_EQ(script.settings.sharedPath, commonFiles + "\\Pub");
        EXPECT_EQ(script.settings.productStartMenu, "Pub\\P");
    }
}

TEST_F(SettingsProcessing, OptionBit48PicksThe64BitFolders) {
    ScriptSettings s;
    s.productName = "P";
    s.volumeBaseName = "v";
    s.productFlags = flagBit(ProductFlag::Install64Bit) | flagBit(ProductFlag::UninstallSupport);
    const SetupScript script = read(s);
    EXPECT_TRUE(script.install64BitRequested);
    // Wine's machine is 64-bit: the bit stays and the folders lose " (x86)".
    EXPECT_TRUE(script.settings.has(ProductFlag::Install64Bit));
    String programFiles = specialFolder(SpecialFolder::ProgramFiles);
    programFiles.removeSuffix(" (x86)");
    EXPECT_EQ(script.settings.defaultInstallDir, programFiles + "\\P");
    EXPECT_EQ(script.settings.sharedPath.findText(" (x86)"), -1);
    if (script.redirectionOff) revertFsRedirection(script.redirectionCookie);
}

TEST_F(SettingsProcessing, LanguageStringReplacesPlaceholdersOfTheCurrentLanguage) {
    Session session;
    EXPECT_EQ(LanguageString(session, StringId::DefaultTitle), "");  // no table yet
    ScriptRecords r;
    r.languages.names = {"Deutsch", "English"};
    r.languages.strings = {{"Hallo <product>", "Hello <PRODUCT> on <os>"}};
    ScriptWriter w;
    writeRecords(w, r);
    const Bytes bytes = w.take();
    ScriptReader reader(bytes.data(), bytes.size());
    session.options.productName = "Prod";
    readScriptRecords(session, reader);
    EXPECT_EQ(LanguageString(session, StringId::DefaultTitle),
              String("Hello Prod on ") + platform::windowsDirectory());
    EXPECT_EQ(LanguageString(session, StringId::Greeting), "");
}

}  // namespace
}  // namespace halvorn
