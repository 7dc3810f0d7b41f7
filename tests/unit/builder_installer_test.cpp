// The builder's writing side: the .setup section in a stub, the chunk layout, whole installers
// read back through the formats' readers, reproducible bytes, and inspect on damaged installers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "bitmap_fixture.h"
#include "builder/archive_writer.h"
#include "builder/build_error.h"
#include "builder/command.h"
#include "builder/inspect.h"
#include "builder/installer_writer.h"
#include "builder/pe_writer.h"
#include "builder/project.h"
#include "codec/block_decoder.h"
#include "codec/chunk_codec.h"
#include "core/checksum.h"
#include "core/crc32c.h"
#include "format/payload_header.h"
#include "format/pe_image.h"
#include "format/strong_checksums.h"
#include "installer_fixture.h"

namespace halvorn::builder {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

TEST(BuilderPeWriter, AddsAnAlignedSectionThatTheUninstallerImageTakesAwayAgain) {
    const Bytes stub = makeStub();
    Bytes image = stub;
    // The requested 5000 bytes are more than one 0x1000 page, so the section takes two pages,
    // 0x2000 bytes, in the file and in memory.
    const SetupSection s = addSetupSection(image, 5000);
    EXPECT_EQ(s.fileOffset, stub.size());
    EXPECT_EQ(s.rawSize, 0x2000u);                      // padded to the section alignment
    EXPECT_EQ(image.size(), s.fileOffset + s.rawSize);  // nothing after the section
    // The stub has four sections, so the new one is the fifth, at index 4 below.
    EXPECT_EQ(getU16(image, kPe + pe::kSectionCount), 5);
    EXPECT_EQ(getU32(image, kPe + pe::kSizeOfImage), 0x5000u + 0x2000u);
    EXPECT_EQ(getU32(image, kPe + pe::kSizeOfInitializedData), 0x800u + 0x2000u);

    PeLayout layout;
    PeSection section;
    ASSERT_EQ(findSection(image.data(), image.size(), kPayloadSectionName, layout, section), kSectionFound);
    EXPECT_EQ(section.index, 4);
    EXPECT_EQ(section.virtualAddress, 0x5000u);
    // The virtual size keeps the exact length asked for, while the raw size is the padded one.
    EXPECT_EQ(section.virtualSize, 5000u);
    EXPECT_EQ(section.rawOffset, s.fileOffset);

    // What the installer makes of itself for the uninstaller is the stub again, byte for byte.
    Bytes uninstaller(image.begin(), image.begin() + section.rawOffset);
    // Removing the entry must undo each header field that adding the section changed, such as the
    // section count and the image size. A field changed on one side only would make the comparison
    // with the stub fail.
    removeSectionEntry(uninstaller, layout, section);
    EXPECT_EQ(uninstaller, stub);

    // The checksum covers the whole image, so it is updated last. Any later change to the bytes
    // makes it stale.
    updatePeChecksum(image);
    // The position of the checksum field is passed in because the field lies inside the summed
    // bytes and must not count towards its own value.
    EXPECT_EQ(getU32(image, kPe + pe::kCheckSum),
              peChecksum(image.data(), image.size(), kPe + pe::kCheckSum));
    EXPECT_NE(getU32(image, kPe + pe::kCheckSum), 0u);
}

TEST(BuilderPeWriter, RefusesStubsItCannotExtendCleanly) {
    struct Case {
        const char* what;
        void (*damage)(Bytes&);
    };
    // Each row damages one thing. "No room in the headers" puts data where the fifth 40-byte table
    // entry would go, at kTable + 160. "Signed" fills in the certificate entry of the data
    // directory, whose entries are 8 bytes long.
    const Case cases[] = {
        {"appended data", [](Bytes& b) { b.push_back(0); }},
        {"already a payload", [](Bytes& b) { std::memcpy(&b[kTable + 40], ".setup\0", 8); }},
        {"signed",
         [](Bytes& b) {
             putU32(b, kPe + pe::kDataDirectoriesPe32Plus + 8 * pe::kCertificateDirectory, 0x1000);
         }},
        {"no room in the headers", [](Bytes& b) { putU32(b, kTable + 4 * 40, 0x12345678); }},
        {"not a program", [](Bytes& b) { b[0] = 'X'; }},
    };
    for (const Case& c : cases) {
        // Each case starts from a new stub, so the damages do not add up.
        Bytes stub = makeStub();
        c.damage(stub);
        EXPECT_THROW(addSetupSection(stub, 100), BuildError) << c.what;
    }
    Bytes full = makeStub(99);
    EXPECT_THROW(addSetupSection(full, 100), BuildError) << "99 sections leave no room for the 100th";
}

ArchiveEntry entryOf(const std::string& name, size_t size, uint8_t seed) {
    ArchiveEntry e;
    e.name = String(std::string_view(name));
    std::string data(size, '\0');
    // The remainder is taken before the seed is added, so the pattern repeats every 251 bytes.
    // That is no divisor of 4096, so neighbouring chunks do not hold the same bytes.
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(seed + i * 7 % 251);
    e.data = String(std::string_view(data));
    // Both checksums cover the uncompressed data of the entry. The checksums of the chunks, tested
    // below, cover the stored bytes instead.
    e.dataChecksum = BlockChecksum(e.data.data(), e.data.length());
    e.dataCrc = crc32c(e.data.data(), static_cast<size_t>(e.data.length()));
    // A fixed stamp keeps the entries independent of the clock.
    e.stamp = {2024, 5, 1, 12, 0, 0};
    return e;
}

TEST(BuilderArchive, ChunkCutsNeverSplitALengthPrefix) {
    // Entry sizes chosen so that 4096-byte cuts fall on every byte of some length prefix.
    std::vector<ArchiveEntry> entries;
    for (size_t size : {4000u, 1u, 0u, 9000u, 4070u, 4071u, 4072u, 4073u, 12000u, 3u})
        entries.push_back(entryOf("f" + std::to_string(entries.size()), size, static_cast<uint8_t>(size)));
    // The cuts are made in the uncompressed stream, so the same rule has to hold for stored chunks
    // and for both codecs.
    const std::pair<ArchiveCompression, ArchiveCodec> settings[] = {
        {ArchiveCompression::None, ArchiveCodec::Block},
        {ArchiveCompression::Fast, ArchiveCodec::Block},
        {ArchiveCompression::Fast, ArchiveCodec::Zstd},
    };
    for (const auto& [compression, codec] : settings) {
        const ArchiveLayout layout = layOutArchive(entries, compression, 4096, codec);
        // The expected stream is written entry by entry without any chunks. An entry starts with
        // its 4-byte length, so the stream size before writing is the position of that prefix.
        ByteWriter stream;
        std::vector<size_t> prefixes;
        for (const ArchiveEntry& e : entries) {
            prefixes.push_back(stream.size());
            writeArchiveEntry(stream, e, StrongChecksum::Crc32c);
        }
        // Walk the chunks: decoded they give the stream back, and every prefix lies in one chunk;
        // each carries both checksums of its stored bytes.
        Bytes decoded;
        std::vector<std::pair<size_t, size_t>> spans;
        size_t at = 0;
        while (at < layout.data.size()) {
            // Each chunk starts with a 12-byte header. The third argument of fields below is the
            // number of bytes left behind this header, the most the stored size can be.
            ByteReader r(layout.data.data() + at, 12);
            ArchiveChunkHeader h;
            fields(r, h, static_cast<int64_t>(layout.data.size() - at - 12), StrongChecksum::Crc32c);
            // The loop must stop here on a bad header, because the next lines use its size to read
            // and to move on.
            ASSERT_TRUE(r.ok());
            const uint8_t* stored = layout.data.data() + at + 12;
            EXPECT_EQ(BlockChecksum(stored, h.storedSize), h.checksum);
            EXPECT_EQ(crc32c(stored, static_cast<size_t>(h.storedSize)), h.crc);
            Bytes chunk;
            if (compression == ArchiveCompression::None)
                chunk.assign(stored, stored + h.storedSize);
            else
                ASSERT_TRUE(decodeChunk(codec == ArchiveCodec::Zstd ? ChunkMethod::Zstd : ChunkMethod::Block,
                                        stored, static_cast<size_t>(h.storedSize), chunk));
            EXPECT_LE(chunk.size(), 4096u);
            // A span is the start and length of a chunk in the decoded stream, the same measure as
            // the prefix positions, so the two can be compared directly.
            spans.emplace_back(decoded.size(), chunk.size());
            decoded.insert(decoded.end(), chunk.begin(), chunk.end());
            // The next header follows the stored bytes directly, so the walk needs no table of
            // chunks. It ends when the layout's data is used up.
            at += 12 + static_cast<size_t>(h.storedSize);
        }
        EXPECT_EQ(decoded, stream.bytes());
        EXPECT_EQ(layout.chunkCount, static_cast<int32_t>(spans.size()));
        for (size_t p : prefixes) {
            // A prefix at p takes the bytes p to p + 3. With a chunk from 0 to 4095, a prefix at
            // 4092 still fits, while one at 4093 has to start the next chunk, which leaves the
            // first chunk shorter than 4096.
            const bool inOne = std::any_of(spans.begin(), spans.end(), [&](auto s) {
                return p >= s.first && p + 4 <= s.first + s.second;
            });
            EXPECT_TRUE(inOne) << "prefix at " << p;
        }
        EXPECT_EQ(layout.checksum,
                  BlockChecksum(layout.data.data(), static_cast<int32_t>(layout.data.size())));
    }
}

class BuilderInstallerTest : public InstallerProjectTest {};

// Every table and key a project file knows, with values that differ from the defaults.
constexpr const char* kEverything = R"(
options = ["UninstallSupport", "RequireMasterProduct", "VerifyChecksums", "AskInstallDir", "Install64Bit", "OpenSharedDirRights"]

[product]
name = "Every Setting"
publisher = "Samples Ltd"
description = "A product that sets everything"
version = "2.5.1"
shared_path = "Samples Shared"
start_menu = "Samples\\Every"
install_dir = "HKLM\\Software\\Samples\\Dir"
registry_key = "Samples\\Every"
uninstall_subdir = "Uninstall"
uninstaller_name = "Remove.exe"
uninstall_name = "EverySetting"
install_dir_value = "HKLM\\Software\\Samples\\Every\\Path"
master_product = "Master"
excluded_systems = 6
admin_requirement = 2
password = "secret"
warn_below_version = "1.0"
minimum_upgrade_version = "0.9"
firewall_rules = "a|b|c|d"

[wizard]
dialog_position = 4
minimum_step_time = 9999
shortcut_mode = 1
picture_border = 2
license_texts = ["Licence one"]
license_files = ["files/license.txt"]
readme_texts = ["Read me"]
desktop_folder = "Samples"
desktop_folder_icon = "files/icon.ico"

[background]
taskbar_text = "Every Setup"
title = "Every Setting 2.5"
title_size = 1.5
title_color = "#102030"
title_shadow = 3
title_position = 2
title_font = "Arial"
top_color = 255
bottom_color = "#00FF00"
bitmap = "files/back.bmp"
bitmap_size = 50
stretch_mode = 1
bitmap_tpi = 96
subtitle_position = 1
subtitle_color = "#FFFFFF"
subtitle_size = 0.75
subtitle_text = "The subtitle"
subtitle_font = "Verdana"

[batches]
pre_install = "echo pre"
post_install = "echo post\r\necho two"
exit = "echo exit"
uninstall1 = "echo u1"
uninstall2 = "echo u2"
upgrade = "echo upgrade"
reinstall = "echo reinstall"

[finish]
open_file = "%InstallDir%\\readme.txt"
run_program = "%InstallDir%\\app.exe"
open_item = "https://example.com/"

[notify]
install_url = "https://example.com/i"
upgrade_url = "https://example.com/up"
reinstall_url = "https://example.com/re"
uninstall_url = "https://example.com/un"

[archive]
volume_base_name = "every"
first_volume_id = 77
from_file = true
compression = "fast"
chunk_size = 4096

[uninstaller]
stamp = 2023-04-05T06:07:08
patch_offset = 600
patch_file = "files/patch.bin"

[[files]]
source = "files/app.exe"
start_menu_shortcut = true
desktop_shortcut = true
shortcut_name = "App"
icon = "app.ico"
arguments = "/fast"
working_dir = "%InstallDir%"
replace_mode = "only_if_absent"
attributes = ["readonly"]
stamp = 2022-01-02T03:04:05

[[files]]
source = "files/shared.dll"
kind = "SystemComServer"
version = "1.2.3.4"
permanent = true
target = "%SystemDir%\\"
stamp = 2022-01-02

[[files]]
source = "files/license.txt"
name = "docs\\license.txt"
kind = 5
to_uninstall_dir = true
stamp = false

[[deletions]]
file_spec = "%InstallDir%\\old*.dll"
condition = "date_on_or_after"
value = "2020-01-01"
delete_at_restart = true

[[associations]]
default_verb = true
extension = "every"
file_type = "Every.Document"
type_description = "Every document"
verb = "open"
verb_label = "&Open"
command = "\"%InstallDir%\\app.exe\" \"%1\""
language = "English"
icon = "%InstallDir%\\app.exe,1"

[[shortcuts]]
target = "%InstallDir%\\readme.txt"
name = "Read Me"
icon = "readme.ico"
arguments = "-r"
working_dir = "%InstallDir%"
desktop = true
start_menu = true
startup = true
extra_folder = "%Desktop%\\More"
permanent = true

[root_shortcut]
target = "%InstallDir%\\app.exe"
name = "Every App"

[[uninstall_values]]
name = "Extra\\Value"
type = "dword"
value = "%InstallDir%"

[[close_windows]]
class_name = "EveryWindow"
title = "Every"
before_install = true
before_uninstall = true

[[languages]]
name = "English"
[languages.strings]
42 = "Every Setting is installed."

[[languages]]
table = "files/other.toml"
)";

// Takes an image apart in the order the formats require: find the section, read the payload
// header, cut out the script behind it, descramble, decompress, then read settings and records. A
// failed step is reported as a test failure but does not stop the constructor, so the first
// failure listed is the one to look at.
class BuiltPayload {
public:
    explicit BuiltPayload(const Bytes& image) {
        PeLayout layout;
        PeSection section;
        EXPECT_EQ(findSection(image.data(), image.size(), kPayloadSectionName, layout, section),
                  kSectionFound);
        // The payload runs to the end of the image and so includes the section's padding. The
        // archive's real end is given by the header.
        payload.assign(image.begin() + section.rawOffset, image.end());
        sectionOffset = section.rawOffset;
        ByteReader r(payload.data(), payload.size());
        EXPECT_TRUE(readPayloadHeader(r, header));
        // The script block starts where the header reader stopped, since the header's length
        // depends on the number of files.
        script.assign(payload.begin() + static_cast<long>(r.position()),
                      payload.begin() + static_cast<long>(r.position()) + header.scriptLength);
        // Descrambling comes first because the compressed form is what was scrambled. The key is
        // in the payload header.
        DescrambleScript(script, header.scriptKey);
        EXPECT_TRUE(DecompressInPlace(script));
        ScriptReader s(script.data(), script.size());
        // The key and the file length are given to the reader before it reads, since they belong
        // to the context of the script and not to its bytes.
        s.setExpectedScriptKey(header.scriptKey);
        s.setFileLength(static_cast<int64_t>(image.size()));
        EXPECT_TRUE(readSettings(s, settings));
        EXPECT_TRUE(readRecords(s, records));
        // Anything left over would mean that the writer and the reader disagree about a field.
        EXPECT_EQ(s.remaining(), 0u);
    }
    Bytes payload, script;
    uint32_t sectionOffset = 0;
    PayloadHeader header;
    ScriptSettings settings;
    ScriptRecords records;
};

TEST_F(BuilderInstallerTest, EverySettingAndRecordReadsBackAsWritten) {
    write("files/license.txt", "The licence\n");
    // The length is given because the text contains zero bytes, at which a plain literal would
    // end.
    write("files/icon.ico", std::string("\0\0\1\0icon", 8));
    write("files/back.bmp", test::Dib(4, 2, 8).fileString().std());
    write("files/patch.bin", "PATCH");
    write("files/app.exe", "not really a program");
    write("files/shared.dll", std::string(10000, 'x'));
    // This table sets only the strings 0 and 100, so the identifiers between them have to be
    // filled up with blanks for this language.
    write("files/other.toml",
          "name = \"Deutsch\"\n[strings]\n0 = \"<product> Installation\"\n100 = \"hundert\"\n");
    const Project p = project(kEverything);
    const BuiltInstaller built = buildInstaller(p, makeStub(), {});
    const BuiltPayload read(built.image);

    ScriptSettings expected = p.settings;
    // These three flags are not in the project's options. The builder sets them for what it does
    // itself: it compresses the archive, uses zstd chunks and adds the strong checksums.
    expected.productFlags |= flagBit(ProductFlag::CompressedArchive) | flagBit(ProductFlag::ZstdChunks) |
                             flagBit(ProductFlag::StrongChecksums);
    expected.reserved = read.settings.reserved;  // the strong checksums, tested below
    EXPECT_EQ(read.settings, expected);
    const StrongChecksumRecord strong = readStrongRecord(read.settings.reserved);
    EXPECT_EQ(strong.headerCrc, headerStrongChecksum(read.header));
    EXPECT_NE(strong.scriptCrc, 0u);
    EXPECT_EQ(strong.layout, 0u);
    // The inline text comes first and the one from the file second, in the order of the two keys.
    EXPECT_EQ(read.settings.licenseTexts.size(), 2u);
    EXPECT_EQ(read.settings.licenseTexts[1], "The licence\n");
    EXPECT_EQ(read.settings.patchBytes, "PATCH");

    ScriptRecords expectedRecords = p.records;
    // The project keeps its languages as separate tables, but the script stores one merged table,
    // so the expected side goes through the same merging.
    expectedRecords.languages = makeLanguageTable(p.languages);
    // The tables are compared one by one before the whole, so a failure names the table that
    // differs.
    EXPECT_EQ(read.records.deletions, expectedRecords.deletions);
    EXPECT_EQ(read.records.associations, expectedRecords.associations);
    EXPECT_EQ(read.records.shortcuts, expectedRecords.shortcuts);
    EXPECT_EQ(read.records.uninstallValues, expectedRecords.uninstallValues);
    EXPECT_EQ(read.records.windows, expectedRecords.windows);
    EXPECT_EQ(read.records.languages, expectedRecords.languages);
    EXPECT_EQ(read.records, expectedRecords);
    ASSERT_EQ(read.records.languages.names.size(), 2u);
    EXPECT_EQ(read.records.languages.names[1], "Deutsch");
    // The highest identifier used is 100, in the second language, so the table has 101 rows, 0 to
    // 100. The first index is the string and the second the language.
    EXPECT_EQ(read.records.languages.strings.size(), 101u);
    EXPECT_EQ(read.records.languages.strings[42][0], "Every Setting is installed.");
    EXPECT_EQ(read.records.languages.strings[0][1], "<product> Installation");
    EXPECT_EQ(read.records.languages.strings[33][1], "");  // not in the other table

    EXPECT_EQ(read.header.fileCount, 3);
    // The sizes are those of the uncompressed files, in project order: 20 bytes of text, 10000
    // times x, and the 12 bytes of the licence.
    EXPECT_EQ(read.header.fileSizes, (std::vector<int32_t>{20, 10000, 12}));
    EXPECT_EQ(read.header.stubChecksum, stubChecksum(built.image.data(), read.sectionOffset));
    // With an unsplit archive the section's data ends where the archive ends. What follows is
    // padding.
    EXPECT_EQ(read.header.sectionDataEnd,
              static_cast<int32_t>(archiveOffset(read.header) + read.header.archiveLength));
    // The files alone are 10032 bytes, more than two chunks of 4096.
    EXPECT_GT(built.chunkCount, 2);  // 4096-byte chunks

    std::ostringstream shown;
    EXPECT_EQ(inspectInstaller(built.image, shown), 0) << shown.str();
    // The texts show how values are translated for display. The kind given as the number 5 is
    // shown by name, and "#102030" is stored as 0x302010, red in the lowest byte, with the written
    // form in brackets. A stamp given as a date has no time, and false gives "no date".
    for (const char* expectedText :
         {"\"app.exe\" InstallDirFile flags desktop_shortcut|start_menu_shortcut replace_mode only_if_absent "
          "attributes readonly 20 bytes",
          "stamp 2022-01-02 03:04:05 text \"App\" icon \"app.ico\"",
          "\"shared.dll\" SystemComServer flags permanent replace_mode by_kind attributes unchanged",
          "stamp 2022-01-02 text \"1.2.3.4\"",
          "target \"%SystemDir%\\\\\"",
          "\"docs\\\\license.txt\" StartupProgram flags to_uninstall_dir",
          "stamp no date",
          "condition date_on_or_after value \"2020-01-01\" flags delete_at_restart",
          "icon \"%InstallDir%\\\\app.exe,1\" flags default_verb",
          "\"Extra\\\\Value\" type dword",
          "when before_install|before_uninstall",
          "42   InstallComplete \"Every Setting is installed.\"",
          "LicenseTexts[1]          \"The licence\\n\"",
          "UninstallerStamp         2023-04-05 06:07:08",
          "TitleColor               0x302010 (#102030)",
          "BitmapTPI                96",
          "UninstallerPatchOffset   600\n  UninstallerPatch         5 bytes",
          "Installer is sound.",
          "UninstallSupport CompressedArchive AskInstallDir RequireMasterProduct ZstdChunks VerifyChecksums "
          "StrongChecksums Install64Bit OpenSharedDirRights",
          "Header CRC-32C           0x",
          "Script CRC-32C           0x",
          "(matches)",
          "CRC-32C of chunks and entries tested"})
        EXPECT_NE(shown.str().find(expectedText), std::string::npos) << expectedText << "\n" << shown.str();
}

TEST_F(BuilderInstallerTest, SameProjectGivesTheSameBytesAndStampsAreClampedToSourceDateEpoch) {
    write("files/a.txt", "alpha");
    write("files/b.txt", "beta");
    const char* toml =
        "[product]\nname = \"Twice\"\n[[files]]\nsource = \"files/a.txt\"\n[[files]]\nsource = "
        "\"files/b.txt\"\n";
    const fs::file_time_type when = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // The two files get different times on purpose, one of them an hour old. Both builds read the
    // same times, so the images must be equal.
    fs::last_write_time(dir_ / "files/a.txt", when);
    const Bytes first = buildInstaller(project(toml), makeStub(), {}).image;
    const Bytes second = buildInstaller(project(toml), makeStub(), {}).image;
    EXPECT_EQ(first, second);

    // 2000-01-02 03:04:05 UTC, long before the files were written.
    BuildOptions clamped;
    // 946684800 is the start of the year 2000. One day adds 86400 and 03:04:05 adds 11045, which
    // gives 946782245.
    clamped.sourceDateEpoch = 946782245;
    const BuiltPayload read(buildInstaller(project(toml), makeStub(), clamped).image);
    const FileStamp expected{2000, 1, 2, 3, 4, 5};
    // The uninstaller's stamp is limited as well, not only those of the files.
    EXPECT_EQ(read.settings.uninstallerStamp, expected);
    Bytes other = buildInstaller(project(toml), makeStub(), clamped).image;
    // This shows that the limit really changed the bytes. Otherwise the next comparison would
    // prove nothing.
    EXPECT_NE(other, first);
    // The file becomes a day older but is still far newer than the limit, so the stored stamp is
    // the limit either way and the bytes stay the same.
    fs::last_write_time(dir_ / "files/b.txt", when - std::chrono::hours(24));
    EXPECT_EQ(buildInstaller(project(toml), makeStub(), clamped).image, other)
        << "a fresh checkout builds the same bytes";
}

// Volume files by name, as inspect asks for them.
VolumeFiles volumeMap(const BuiltInstaller& built, std::map<std::string, Bytes> extra = {}) {
    std::map<std::string, Bytes> files = std::move(extra);
    // The installer itself counts as volume 1, so the first separate file has number 2. emplace
    // does not replace an existing name, so a file passed in extra wins over the built volume of
    // the same name.
    for (size_t i = 0; i < built.volumes.size(); ++i)
        files.emplace(volumeFileName(built.volumeBaseName, static_cast<int>(i) + 2), built.volumes[i]);
    // The lambda holds its own copy of the map, because it is used after this function has
    // returned.
    return [files](const std::string& name) -> std::optional<Bytes> {
        auto it = files.find(name);
        if (it == files.end()) return std::nullopt;
        return it->second;
    };
}

TEST_F(BuilderInstallerTest, ASplitArchiveReadsBackFromTheInstallerAndItsVolumes) {
    // Incompressible data, so the archive is as long as the files.
    std::string data(20000, '\0');
    uint32_t x = 1;
    // A simple generator: x wraps around at 32 bits, which is well defined for unsigned numbers,
    // and the top byte of each step is taken. The fixed start value makes the data the same in
    // each run.
    for (char& c : data) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
    write("files/a.bin", data);
    write("files/b.bin", data.substr(0, 3000));
    // The two modes differ in how the end of the embedded part is found, so the split is checked
    // for both.
    for (const bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "from file" : "from the mapped image");
        const Project p =
            project(std::string("[product]\nname = \"Split\"\n[archive]\nvolume_base_name = "
                                "\"disk\"\nfirst_volume_id = -2\nvolume_size = 9000\n") +
                    (fromFile ? "from_file = true\n" : "") +
                    "[[files]]\nsource = \"files/a.bin\"\n[[files]]\nsource = \"files/b.bin\"\n");
        const BuiltInstaller whole = [&] {
            BuildOptions one;
            // Zero means no split here. The project asks for 9000, so the result also shows that
            // the option goes first.
            one.volumeSize = 0;  // the command line overrides the project
            return buildInstaller(p, makeStub(), one);
        }();
        EXPECT_TRUE(whole.volumes.empty());
        const BuiltInstaller built = buildInstaller(p, makeStub(), {});
        const BuiltPayload read(built.image);
        const int64_t start = archiveOffset(read.header);
        // Apart from the fields replaced here, a split must leave the header as it was. In
        // particular the archive's length and checksum still describe the whole archive, not just
        // the part inside the installer.
        EXPECT_EQ(read.header, [&] {
            PayloadHeader h = BuiltPayload(whole.image).header;
            h.sectionDataEnd = static_cast<int32_t>(start + built.embeddedArchiveSize);
            h.stubChecksum = read.header.stubChecksum;  // covers the section's table entry
            // The script says the archive continues in volume files (the strong checksums' layout).
            h.scriptLength = read.header.scriptLength;
            h.scriptKey = read.header.scriptKey;
            return h;
        }()) << "SectionDataEnd and the script tell the split";
        EXPECT_EQ(readStrongRecord(read.settings.reserved).layout, uint32_t{kLayoutSplit});
        EXPECT_EQ(readStrongRecord(BuiltPayload(whole.image).settings.reserved).layout, 0u);

        // What the installer reads itself: up to SectionDataEnd, or from the file to its end.
        const int64_t held = fromFile ? static_cast<int64_t>(built.image.size()) - read.sectionOffset - start
                                      : read.header.sectionDataEnd - start;
        EXPECT_EQ(held, built.embeddedArchiveSize);
        if (fromFile)
            EXPECT_LE(built.embeddedArchiveSize, 9000);
        else
            EXPECT_EQ(built.embeddedArchiveSize, 9000);

        // Volume 2, 3, ... each start with the next identifier; together they give the archive.
        Bytes archive(read.payload.begin() + start, read.payload.begin() + start + built.embeddedArchiveSize);
        int32_t id = -2;
        for (const Bytes& v : built.volumes) {
            // Identifiers are signed and count up from the project's first one: -2, -1, 0 and so
            // on.
            EXPECT_EQ(static_cast<int32_t>(getU32(v, 0)), id++);
            // The volume size limits the archive bytes only. The identifier comes on top, hence
            // 9004.
            EXPECT_LE(v.size(), 9004u);
            EXPECT_GT(v.size(), 4u);
            archive.insert(archive.end(), v.begin() + 4, v.end());
        }
        // This is a division rounded up. If 14000 bytes were left, (14000 + 8999) / 9000 would
        // give 2 volumes.
        EXPECT_EQ(static_cast<int64_t>(built.volumes.size()),
                  (read.header.archiveLength - built.embeddedArchiveSize + 8999) / 9000);
        EXPECT_EQ(archive.size(), static_cast<size_t>(read.header.archiveLength));
        EXPECT_EQ(BlockChecksum(archive.data(), static_cast<int32_t>(archive.size())),
                  read.header.archiveChecksum);

        std::ostringstream shown;
        EXPECT_EQ(inspectInstaller(built.image, shown, volumeMap(built)), 0) << shown.str();
        // The base name comes from the project, and the first separate volume has number 2 and the
        // first identifier.
        EXPECT_NE(shown.str().find("disk2.VOV                identifier -2, "), std::string::npos)
            << shown.str();
        EXPECT_NE(
            shown.str().find(
                "\"b.bin\" InstallDirFile flags none replace_mode by_kind attributes unchanged 3000 bytes"),
            std::string::npos);
    }
}

TEST_F(BuilderInstallerTest, InspectNamesTheVolumeTheInstallerWouldAskFor) {
    write("files/a.txt", std::string(5000, 'a'));
    const Project p = project(
        "[product]\nname = \"Asks\"\n[archive]\ncompression = \"none\"\nvolume_size = 2000\nfirst_volume_id "
        "= "
        "7\n[[files]]\nsource = \"files/a.txt\"\n");
    const BuiltInstaller built = buildInstaller(p, makeStub(), {});
    // The 5000 bytes are stored uncompressed. The installer holds 2000, which leaves a little over
    // 3000 for two volumes with the identifiers 7 and 8.
    ASSERT_EQ(built.volumes.size(), 2u);
    Bytes wrongId = built.volumes[1];
    // The second volume has identifier 8, and flipping the lowest bit makes it 9, as the expected
    // message says.
    wrongId[0] ^= 1;
    Bytes longer = built.volumes[1];
    longer.push_back('x');
    struct Case {
        const char* what;
        std::map<std::string, Bytes> files;
        int code;
        const char* shown;
    };
    // The first three rows must fail with code 1: a volume that is absent, one with the wrong
    // identifier and one that has an identifier but no data. Extra bytes behind the archive's end
    // are only mentioned and do not make the installer unusable.
    const Case cases[] = {
        {"missing", {{"setup2.VOV", built.volumes[0]}}, 1, "setup3.VOV               missing"},
        {"wrong identifier",
         {{"setup2.VOV", built.volumes[0]}, {"setup3.VOV", wrongId}},
         1,
         "setup3.VOV               identifier 9, the installer expects 8"},
        {"four bytes",
         {{"setup2.VOV", Bytes(built.volumes[0].begin(), built.volumes[0].begin() + 4)}},
         1,
         "setup2.VOV               4 bytes"},
        {"one byte too many",
         {{"setup2.VOV", built.volumes[0]}, {"setup3.VOV", longer}},
         0,
         "1 bytes after the archive's end (not read)"},
    };
    for (const Case& c : cases) {
        std::ostringstream shown;
        // The lambda captures this reference, and it is used only within the same pass of the
        // loop, so the map outlives it.
        const std::map<std::string, Bytes>& files = c.files;
        const VolumeFiles source = [&files](const std::string& name) -> std::optional<Bytes> {
            auto it = files.find(name);
            return it == files.end() ? std::nullopt : std::optional<Bytes>(it->second);
        };
        EXPECT_EQ(inspectInstaller(built.image, shown, source), c.code) << c.what << "\n" << shown.str();
        EXPECT_NE(shown.str().find(c.shown), std::string::npos) << c.what << "\n" << shown.str();
    }
    std::ostringstream shown;
    // Having no source is different from a source that lacks a volume: the first is no error, the
    // second gives 1 above.
    EXPECT_EQ(inspectInstaller(built.image, shown), 0) << "without a volume source the split is only named";
    EXPECT_NE(shown.str().find("which inspect does not read"), std::string::npos);
}

TEST_F(BuilderInstallerTest, TheBuildCommandWritesVolumesBesideTheInstallerAndRemovesStaleOnes) {
    std::string data(6000, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7919 >> 3);
    write("files/a.bin", data);
    write("project.toml",
          "[product]\nname = \"Cmd\"\n[archive]\ncompression = \"none\"\n[[files]]\nsource = "
          "\"files/a.bin\"\n");
    const Bytes stub = makeStub();
    std::ofstream(dir_ / "stub.exe", std::ios::binary)
        .write(reinterpret_cast<const char*>(stub.data()), static_cast<std::streamsize>(stub.size()));
    fs::create_directories(dir_ / "out");
    const std::string project = (dir_ / "project.toml").string();
    const std::string setup = (dir_ / "out" / "setup.exe").string();
    const std::string stubPath = (dir_ / "stub.exe").string();
    std::ostringstream out, err;
    // The two streams are shared by all runs and collect their text, so out is cleared by hand
    // further down.
    auto build = [&](const char* size) {
        return runCommand(
            {"build", project, "-o", setup, "--stub", stubPath, "--quiet", "--volume-size", size},
            dir_ / "halvorn", out, err);
    };
    ASSERT_EQ(build("1000"), 0) << err.str();
    // The directory holds the volumes and setup.exe, which is taken off the count. More than 6000
    // archive bytes with 1000 in the installer leave at least five volumes.
    const int firstCount = static_cast<int>(std::distance(fs::directory_iterator(dir_ / "out"), {})) - 1;
    EXPECT_GE(firstCount, 5);
    EXPECT_TRUE(fs::exists(dir_ / "out" / "setup2.VOV"));
    EXPECT_EQ(runCommand({"inspect", setup}, dir_ / "halvorn", out, err), 0) << out.str();

    // With 4000 bytes per part the rest fits into one volume. setup3.VOV and those after it belong
    // to the first build and must be gone, or they would lie beside an installer that does not use
    // them.
    ASSERT_EQ(build("4000"), 0) << err.str();
    EXPECT_TRUE(fs::exists(dir_ / "out" / "setup2.VOV"));
    EXPECT_FALSE(fs::exists(dir_ / "out" / "setup3.VOV")) << "left from the earlier split";
    out.str("");
    EXPECT_EQ(runCommand({"inspect", setup}, dir_ / "halvorn", out, err), 0) << out.str();
    // The same inspect command succeeded just before, so the 1 comes from the missing volume
    // alone.
    fs::remove(dir_ / "out" / "setup2.VOV");
    EXPECT_EQ(runCommand({"inspect", setup}, dir_ / "halvorn", out, err), 1);

    // On the command line zero is refused as a wrong argument, though the same value in
    // BuildOptions turns the split off.
    EXPECT_EQ(build("0"), 2);
    EXPECT_EQ(build("many"), 2);
}

TEST(BuilderStamps, UnixTimesBecomeCalendarStamps) {
    // The rows cover the epoch itself, a leap day in a year divisible by 400, a time that needs
    // more than 32 signed bits, and a time before 1970. For -1 the day must be rounded down, not
    // towards zero, to give the last second of 1969.
    const std::pair<int64_t, FileStamp> cases[] = {
        {0, {1970, 1, 1, 0, 0, 0}},
        {951782400, {2000, 2, 29, 0, 0, 0}},
        {4102444799, {2099, 12, 31, 23, 59, 59}},
        {-1, {1969, 12, 31, 23, 59, 59}},
    };
    for (const auto& [seconds, stamp] : cases) EXPECT_EQ(stampOfUnixTime(seconds), stamp) << seconds;
}

TEST_F(BuilderInstallerTest, InspectReportsTheCodeOfEachDamage) {
    write("files/a.txt", std::string(3000, 'a'));
    const Project p = project(
        "options = [\"VerifyChecksums\"]\n[product]\nname = \"Damaged\"\n[[files]]\nsource = "
        "\"files/a.txt\"\n");
    const Bytes good = buildInstaller(p, makeStub(), {}).image;
    PeLayout layout;
    PeSection section;
    ASSERT_EQ(findSection(good.data(), good.size(), kPayloadSectionName, layout, section), kSectionFound);
    const uint32_t at = section.rawOffset;
    PayloadHeader h;
    // The header of a project with one file is short, so the first 4096 bytes are plenty for
    // reading it.
    ByteReader r(good.data() + at, 4096);
    ASSERT_TRUE(readPayloadHeader(r, h));
    // Script and archive offsets are relative to the payload, so the section's place in the file
    // is added to use them on the whole image.
    const uint32_t script = at + static_cast<uint32_t>(scriptBlockOffset(h));
    const uint32_t archive = at + static_cast<uint32_t>(archiveOffset(h));

    struct Case {
        const char* what;
        uint32_t offset;
        uint8_t xorMask;
        int code;
    };
    // Each row flips bits in one byte and expects the code of the check that notices it first, so
    // changing the order of the checks can change these numbers. In "section name" the mask 0x20
    // turns the s into S, and the section is no longer found. In "section count" 5 becomes 250. In
    // "section offset past the end" 0x10 in the third byte adds 0x100000, which is the megabyte.
    const Case cases[] = {
        {"magic", at, 0x01, 20},
        {"script length", at + 11, 0x80, 22},
        {"file count", at + 27, 0x80, 27},
        {"archive length", at + 31, 0x80, 29},
        {"file size", at + 39, 0x80, 28},
        {"section data end", at + 23, 0x80, 45},
        {"script block", script + 2, 0xFF, 47},
        {"stub byte after 348", 0x300, 0x01, 40},
        {"archive byte", archive + 20, 0x01, 55},
        {"section count", kPe + 6, 0xFF, 44},
        {"section name", kTable + 4 * 40 + 1, 0x20, 1},
        // A megabyte past the file's end: the stub finds it reading the bytes before the section.
        {"section offset past the end", kTable + 4 * 40 + 20 + 2, 0x10, 35},
    };
    for (const Case& c : cases) {
        // Damage is done to a copy, so each row tests one change to a sound installer.
        Bytes bad = good;
        bad[c.offset] ^= c.xorMask;
        std::ostringstream shown;
        EXPECT_EQ(inspectInstaller(bad, shown), c.code) << c.what << "\n" << shown.str();
    }
    // The PE checksum and the certificate entry lie before byte 348: a signature does not
    // disturb the stub checksum.
    Bytes signedLike = good;
    // The three changes that signing makes are imitated: a new checksum, a certificate entry that
    // points to the old end of the file, and data appended there. The 64 bytes are no real
    // signature, as inspect only has to tolerate them.
    putU32(signedLike, kPe + pe::kCheckSum, 0x12345678);
    putU32(signedLike, kPe + pe::kDataDirectoriesPe32Plus + 8 * pe::kCertificateDirectory,
           static_cast<uint32_t>(good.size()));
    signedLike.insert(signedLike.end(), 64, 0xAB);
    std::ostringstream shown;
    EXPECT_EQ(inspectInstaller(signedLike, shown), 0) << shown.str();
}

TEST_F(BuilderInstallerTest, InspectSurvivesEveryTruncationAndByteFlip) {
    write("files/a.txt", "alpha alpha alpha");
    write("files/b.txt", std::string(5000, 'b'));
    const Project p = project(
        "options = [\"VerifyChecksums\", \"UninstallSupport\"]\n[product]\nname = "
        "\"Fuzz\"\n[archive]\nchunk_size = "
        "4096\n[[files]]\nsource = \"files/a.txt\"\nstart_menu_shortcut = true\n[[files]]\nsource = "
        "\"files/b.txt\"\n");
    const BuiltInstaller built = buildInstaller(p, makeStub(), {});
    const Bytes& good = built.image;
    // The stub has 0x400 bytes of headers and four sections of 0x200 bytes, so the payload starts
    // at 0xC00. If makeStub changes its layout, this number has to follow.
    const size_t payloadStart = 0x400 + 4 * 0x200;
    // Cutting only the section's zero padding leaves what the loader maps unchanged.
    const size_t payloadEnd = payloadStart + static_cast<size_t>(built.header.sectionDataEnd);
    std::ostringstream sink;
    // Steps of 7 keep the test short and still give cuts at odd positions within the fields.
    for (size_t length = 0; length < good.size(); length += 7) {
        const Bytes cut(good.begin(), good.begin() + static_cast<long>(length));
        const int code = inspectInstaller(cut, sink);
        // Only a cut that removes real data must be reported. For a longer piece just the return
        // matters, whatever the code is.
        if (length < payloadEnd) {
            EXPECT_NE(code, 0) << length;
        }
        // Emptying the stream after each run keeps the output of thousands of inspections from
        // piling up in memory.
        sink.str("");
    }
    // Flips within the payload: whatever they hit, the result is a code (or a sound installer
    // when the flip lands in padding), never a crash or a hang.
    for (size_t at = payloadStart; at < good.size(); at += 3) {
        Bytes bad = good;
        // The position moves by 3 and the bit is the position modulo 8, so the flips go through
        // all eight bits in turn.
        bad[at] ^= static_cast<uint8_t>(1u << (at % 8));
        inspectInstaller(bad, sink);
        sink.str("");
    }
}

TEST_F(BuilderInstallerTest, MissingSourceFileIsNamedWithItsProjectLine) {
    const Project p = project("[product]\nname = \"Missing\"\n\n[[files]]\nsource = \"files/nowhere.txt\"\n");
    try {
        buildInstaller(p, makeStub(), {});
        // Reached only if no exception came. Without it the test would pass when the missing file
        // is ignored.
        FAIL() << "built without its file";
    } catch (const BuildError& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("project.toml:5: files[0].source: the file"), std::string::npos) << m;
        EXPECT_NE(m.find("nowhere.txt"), std::string::npos) << m;
    }
}

TEST_F(BuilderInstallerTest, TheStubBesideTheBuilderIsTakenOnlyForItsArchitecture) {
    write("files/a.txt", "a");
    write("project.toml", "[product]\nname = \"Found\"\n[[files]]\nsource = \"files/a.txt\"\n");
    const Bytes stub = makeStub();  // an x86-64 program
    // The name matters: the builder looks for a stub of this name in its own directory when --stub
    // is not given.
    std::ofstream(dir_ / "halvorn-stub.exe", std::ios::binary)
        .write(reinterpret_cast<const char*>(stub.data()), static_cast<std::streamsize>(stub.size()));
    // No such program is created. Only the directory of this path is needed to find the stub.
    const fs::path builder = dir_ / "halvorn";
    EXPECT_TRUE(stubHasArch(dir_ / "halvorn-stub.exe", "x64"));
    EXPECT_FALSE(stubHasArch(dir_ / "halvorn-stub.exe", "x86"));

    std::ostringstream out, err;
    const std::string project = (dir_ / "project.toml").string();
    const std::string setup = (dir_ / "setup.exe").string();
    // A stub is there but for the other architecture. It must not be used silently, so the build
    // fails with 1 and leaves no setup file.
    EXPECT_EQ(runCommand({"build", project, "-o", setup, "--arch", "x86"}, builder, out, err), 1);
    EXPECT_NE(err.str().find("no x86 stub found"), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists(setup));
    EXPECT_EQ(runCommand({"build", project, "-o", setup, "--arch", "x64", "--quiet"}, builder, out, err), 0)
        << err.str();
    EXPECT_EQ(runCommand({"inspect", setup}, builder, out, err), 0) << out.str();
    // An unknown architecture is a wrong command line and gives 2, while a known one without a
    // stub gave 1 above.
    EXPECT_EQ(runCommand({"build", project, "--arch", "arm"}, builder, out, err), 2);
}

}  // namespace
}  // namespace halvorn::builder
