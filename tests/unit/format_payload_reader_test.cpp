// The payload's read sequence on installers the builder makes, where it does what inspect never
// asks of it: a volume source that asks again, entries read in place or chunk by chunk, the
// installer file failing, volume files above 2 GB; and the checks made before anything is
// installed: the strong checksums, the layout against the section, the file sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "builder/archive_writer.h"
#include "builder/installer_writer.h"
#include "core/checksum.h"
#include "core/crc32c.h"
#include "format/payload_reader.h"
#include "format/script_records.h"
#include "format/strong_checksums.h"
#include "installer_fixture.h"

namespace halvorn::builder {
namespace {

using Bytes = std::vector<uint8_t>;

// Volume tries in order, each the bytes of a file or nothing for a missing one; every call is
// logged. It always asks again, as the installer does.
class ScriptedVolumes final : public halvorn::VolumeSource {
public:
    std::deque<std::optional<Bytes>> tries;
    std::vector<std::string> log;
    bool failReads = false;

    // Reported as the size of the volume with this number instead of its real one (a volume file
    // above 2 GB whose bytes beyond the archive are never read).
    int claimedFor = 0;
    int64_t claimedSize = 0;
    size_t largestRead = 0;

    bool open(const VolumeRequest& request, int64_t& size, int32_t& identifier) override {
        log.push_back("open " + request.fileName.std());
        std::optional<Bytes> next = tries.front();
        tries.pop_front();
        if (!next) return false;
        current_ = *next;
        size = request.number == claimedFor ? claimedSize : static_cast<int64_t>(current_.size());
        identifier = static_cast<int32_t>(getU32(current_, 0));
        position_ = 4;
        return true;
    }
    bool read(uint8_t* target, size_t n) override {
        log.push_back("read " + std::to_string(n));
        largestRead = std::max(largestRead, n);
        if (failReads || position_ + n > current_.size()) return false;
        std::memcpy(target, current_.data() + position_, n);
        position_ += n;
        return true;
    }
    bool retry(const VolumeRequest& request, VolumeProblem problem) override {
        log.push_back("retry " + std::to_string(request.attempts) +
                      (problem == VolumeProblem::Missing ? " missing" : " wrong"));
        return true;
    }
    void loading(int64_t loaded, int64_t) override { log.push_back("loading " + std::to_string(loaded)); }

private:
    Bytes current_;
    size_t position_ = 0;
};

class PayloadReaderTest : public InstallerProjectTest {
protected:
    // Opens `image` as the installer does, its section mapped from the image; returns the first
    // code of the sequence up to the script's checks.
    int open(const Bytes& image) {
        image_ = image;
        int code = reader_.findSection(
            InstallerFile{readAtMemory(image_.data(), image_.size()), static_cast<int64_t>(image_.size())});
        if (code != 0) return code;
        const PeSection& s = reader_.section();
        if ((code = reader_.readHeader(ByteView{image_.data() + s.rawOffset, s.rawSize})) != 0) return code;
        if ((code = reader_.decodeScript()) != 0) return code;
        ScriptReader script = reader_.scriptReader();
        settings_ = ScriptSettings{};
        records_ = ScriptRecords{};
        if (!readSettings(script, settings_) || !readRecords(script, records_)) return script.failure();
        return reader_.checkScript(settings_, script.reservedAt());
    }
    // The entries' data, and where each lies.
    int readEntries(VolumeSource* volumes, std::vector<std::string>& data, std::vector<const uint8_t*>& where,
                    int& chunks) {
        ArchiveEntries entries = reader_.entries(settings_, volumes);
        entries.setChunkHandler([&chunks] { ++chunks; });
        while (!entries.done()) {
            ArchiveEntry e;
            ByteView view;
            if (const int code = entries.next(e, view)) return code;
            data.emplace_back(reinterpret_cast<const char*>(view.data), view.size);
            where.push_back(view.data);
        }
        return entries.finish();
    }
    // The offset of the payload section in the image, and of the archive in it.
    size_t section() const { return reader_.section().rawOffset; }
    size_t archive() const { return section() + static_cast<size_t>(archiveOffset(reader_.header())); }

    Bytes image_;
    PayloadReader reader_;
    ScriptSettings settings_;
    ScriptRecords records_;
};

TEST_F(PayloadReaderTest, AMissingOrWrongVolumeIsAskedForAgainWithTheInstallersAttemptCount) {
    const std::string text(5000, 'a');
    write("files/a.txt", text);
    const BuiltInstaller built = buildInstaller(
        project("[product]\nname = \"Asks\"\n[archive]\ncompression = \"none\"\nvolume_size = 2000\n"
                "first_volume_id = 7\n[[files]]\nsource = \"files/a.txt\"\n"),
        makeStub(), {});
    ASSERT_EQ(built.volumes.size(), 2u);
    ASSERT_EQ(open(built.image), 0);
    EXPECT_FALSE(reader_.archiveInInstaller(settings_));
    Bytes wrong = built.volumes[0];
    wrong[0] ^= 1;
    ScriptedVolumes volumes;
    volumes.tries = {std::nullopt, std::nullopt, wrong, std::nullopt, built.volumes[0], built.volumes[1]};
    ASSERT_EQ(reader_.checkArchive(settings_, &volumes), 0);
    const int64_t embedded = built.embeddedArchiveSize;
    const size_t second = built.volumes[0].size() - 4;
    const std::vector<std::string> expected = {
        "loading " + std::to_string(embedded),
        "open setup2.VOV",
        "retry 1 missing",
        "open setup2.VOV",
        "retry 2 missing",
        "open setup2.VOV",
        "retry 2 wrong",  // a wrong file sets the count to 2: the question names the wrong disk
        "open setup2.VOV",
        "retry 3 missing",
        "open setup2.VOV",
        "read " + std::to_string(second),
        "loading " + std::to_string(embedded + static_cast<int64_t>(second)),
        "open setup3.VOV",
        "read " + std::to_string(built.header.archiveLength - embedded - static_cast<int64_t>(second)),
    };
    EXPECT_EQ(volumes.log, expected);

    // The entries read the volumes again, chunk by chunk.
    volumes.tries = {built.volumes[0], built.volumes[1]};
    std::vector<std::string> data;
    std::vector<const uint8_t*> where;
    int chunks = 0;
    ASSERT_EQ(readEntries(&volumes, data, where, chunks), 0);
    EXPECT_EQ(data, std::vector<std::string>{text});

    // A volume that cannot be read after its identifier is damage; a source that gives up, or none
    // at all, ends the reading without a code.
    ScriptedVolumes failing;
    failing.tries = {built.volumes[0]};
    failing.failReads = true;
    EXPECT_EQ(reader_.checkArchive(settings_, &failing), kCodeVolumeUnreadable);
    EXPECT_EQ(reader_.checkArchive(settings_, nullptr), kVolumeRefused);
}

TEST_F(PayloadReaderTest, SplitArchivesAreReadChunkByChunkAndVolumesAbove2GBByTheirSize) {
    std::string text;
    for (int i = 0; i < 30000; ++i) text += static_cast<char>('a' + (i * 7919) % 26);
    write("files/a.txt", text);
    write("files/b.txt", text.substr(0, 7000));
    const BuiltInstaller built = buildInstaller(
        project(
            "[product]\nname = \"Pieces\"\n[archive]\ncompression = \"none\"\nchunk_size = 4096\n"
            "volume_size = 9000\n[[files]]\nsource = \"files/a.txt\"\n[[files]]\nsource = \"files/b.txt\"\n"),
        makeStub(), {});
    ASSERT_GE(built.volumes.size(), 3u);
    ASSERT_EQ(open(built.image), 0);
    ScriptedVolumes volumes;
    // The last volume claims more than 3 GB: only the bytes the archive still lacks are read.
    volumes.claimedFor = static_cast<int>(built.volumes.size()) + 1;
    volumes.claimedSize = (int64_t{3} << 30) + 4;
    for (int pass = 0; pass < 2; ++pass)
        for (const Bytes& v : built.volumes) volumes.tries.push_back(v);
    ASSERT_EQ(reader_.checkArchive(settings_, &volumes), 0);
    std::vector<std::string> data;
    std::vector<const uint8_t*> where;
    int chunks = 0;
    ASSERT_EQ(readEntries(&volumes, data, where, chunks), 0);
    EXPECT_EQ(data, (std::vector<std::string>{text, text.substr(0, 7000)}));
    EXPECT_EQ(chunks, built.chunkCount);
    // No read asks for more than a chunk: nothing holds the archive's length.
    EXPECT_LE(volumes.largestRead, size_t{4096} + 64);
    EXPECT_LT(volumes.largestRead, static_cast<size_t>(built.header.archiveLength) / 4);
}

TEST_F(PayloadReaderTest, StoredEntriesAreReadWhereTheyLieAndCompressedOnesAreDecoded) {
    write("files/a.txt", std::string(3000, 'a'));
    write("files/b.txt", "beta");
    for (const char* compression : {"none", "best"}) {
        SCOPED_TRACE(compression);
        const BuiltInstaller built = buildInstaller(
            project(
                std::string("[product]\nname = \"Places\"\n[archive]\nchunk_size = 4096\ncompression = \"") +
                compression +
                "\"\n[[files]]\nsource = \"files/a.txt\"\n[[files]]\nsource = \"files/b.txt\"\n"),
            makeStub(), {});
        ASSERT_EQ(open(built.image), 0);
        EXPECT_TRUE(reader_.archiveInInstaller(settings_));
        ArchiveWalk walk;
        ASSERT_EQ(reader_.checkArchive(settings_, nullptr, &walk), 0);
        EXPECT_EQ(walk.chunks, built.chunkCount);
        EXPECT_EQ(walk.decodedBytes, built.archivePlainSize);
        std::vector<std::string> data;
        std::vector<const uint8_t*> where;
        int chunks = 0;
        ASSERT_EQ(readEntries(nullptr, data, where, chunks), 0);
        EXPECT_EQ(data, (std::vector<std::string>{std::string(3000, 'a'), "beta"}));
        EXPECT_EQ(chunks, built.chunkCount);
        const uint8_t* archiveStart = image_.data() + archive();
        const bool inArchive =
            where[1] >= archiveStart && where[1] < archiveStart + built.header.archiveLength;
        EXPECT_EQ(inArchive, std::string(compression) == "none") << "stored entries are read where they lie";
    }
}

TEST_F(PayloadReaderTest, AnArchiveReadFromTheFileFailsWhenTheFileCannotBeRead) {
    write("files/a.txt", "alpha");
    const BuiltInstaller built = buildInstaller(
        project(
            "[product]\nname = \"File\"\n[archive]\nfrom_file = true\n[[files]]\nsource = \"files/a.txt\"\n"),
        makeStub(), {});
    ASSERT_EQ(open(built.image), 0);
    ASSERT_EQ(reader_.checkArchive(settings_, nullptr), 0);
    std::vector<std::string> data;
    std::vector<const uint8_t*> where;
    int chunks = 0;
    ASSERT_EQ(readEntries(nullptr, data, where, chunks), 0);
    EXPECT_EQ(data, std::vector<std::string>{"alpha"});

    const Bytes image = built.image;
    PayloadReader unreadable;
    const ReadAt readsHeadersOnly = [&image](uint32_t offset, void* buffer, uint32_t n) {
        return offset < 0x400 && readAtMemory(image.data(), image.size())(offset, buffer, n);
    };
    ASSERT_EQ(unreadable.findSection(InstallerFile{readsHeadersOnly, static_cast<int64_t>(image.size())}), 0);
    const PeSection& s = unreadable.section();
    ASSERT_EQ(unreadable.readHeader(ByteView{image.data() + s.rawOffset, s.rawSize}), 0);
    EXPECT_EQ(unreadable.checkArchive(settings_, nullptr), kArchiveUnreadable);
}

// Damage the additive checksums cannot see, and header values that would only show late: each is
// found before anything is installed, with the code the stub and inspect report.
TEST_F(PayloadReaderTest, DamageIsFoundBeforeInstallingWithItsCode) {
    std::string text;
    for (int i = 0; i < 6000; ++i) text += static_cast<char>('A' + (i * 31) % 50);
    write("files/a.txt", text);
    write("files/b.txt", text.substr(0, 2500));
    const BuiltInstaller built =
        buildInstaller(project("[product]\nname = \"Damage\"\n[archive]\ncompression = \"none\"\n"
                               "[[files]]\nsource = \"files/a.txt\"\n[[files]]\nsource = \"files/b.txt\"\n"),
                       makeStub(), {});
    ASSERT_EQ(open(built.image), 0);
    ASSERT_TRUE(settings_.has(ProductFlag::StrongChecksums));
    const size_t sectionAt = section();
    const size_t archiveAt = archive();
    const auto put = [](Bytes& b, size_t at, int32_t v) { putU32(b, at, static_cast<uint32_t>(v)); };
    const auto header = [&](size_t field) { return sectionAt + field; };
    struct Case {
        const char* what;
        std::function<void(Bytes&)> edit;
        int openCode;     // from the header and script checks
        int archiveCode;  // from the whole-archive check, when the script passed
    };
    const int32_t length = built.header.archiveLength;
    const size_t data = archiveAt + 12 + 4 + 6 + 12;  // chunk header, prefix, "a.txt\0", three numbers
    const Case cases[] = {
        {"sound", [](Bytes&) {}, 0, 0},
        // Two 512-byte blocks of the archive change places: the additive checksums of the archive,
        // the chunk and the entry stay the same.
        {"swapped blocks",
         [&](Bytes& b) {
             std::swap_ranges(b.begin() + static_cast<std::ptrdiff_t>(data),
                              b.begin() + static_cast<std::ptrdiff_t>(data + 512),
                              b.begin() + static_cast<std::ptrdiff_t>(data + 1024));
         },
         0, kCodeChunkChecksum},
        {"+1 and -1 on two words",
         [&](Bytes& b) {
             ++b[data];
             --b[data + 100];
         },
         0, kCodeChunkChecksum},
        {"archive length", [&](Bytes& b) { put(b, header(28), length + 16); }, kCodeArchiveChecksum, 0},
        {"a file size", [&](Bytes& b) { put(b, header(36), 6001); }, kCodeArchiveChecksum, 0},
        {"section data end before the archive's end",
         [&](Bytes& b) { put(b, header(20), static_cast<int32_t>(getU32(b, header(20))) - 8); },
         kCodeBadSectionDataEnd, 0},
        {"section data end beyond the section", [&](Bytes& b) { put(b, header(20), 0x100000); },
         kCodeBadSectionDataEnd, 0},
        {"script length beyond the section", [&](Bytes& b) { put(b, header(8), 0x1000000); },
         kCodeBadScriptLength, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes image = built.image;
        c.edit(image);
        ASSERT_EQ(open(image), c.openCode);
        if (c.openCode == 0) {
            EXPECT_EQ(BlockChecksum(image.data() + archiveAt, length), built.header.archiveChecksum)
                << "the additive checksum does not see it";
            EXPECT_EQ(reader_.checkArchive(settings_, nullptr), c.archiveCode);
        }
    }

    // The script's own CRC (its reserved bytes are what the builder stored).
    ASSERT_EQ(open(built.image), 0);
    StrongChecksumRecord record = readStrongRecord(settings_.reserved);
    record.scriptCrc ^= 1;
    settings_.reserved = strongRecordBytes(record);
    ScriptReader script = reader_.scriptReader();
    ScriptSettings again;
    ASSERT_TRUE(readSettings(script, again));
    EXPECT_EQ(reader_.checkScript(settings_, script.reservedAt()), kCodeScriptChecksum);
}

TEST(ArchiveWalkTest, FileSizesBeyondWhatTheChunksHoldAreDamage) {
    std::vector<ArchiveEntry> entries(2);
    entries[0].name = "a";
    entries[0].data = String(std::string(3000, 'a'));
    entries[1].name = "b";
    for (ArchiveEntry& e : entries) {
        e.dataChecksum = BlockChecksum(e.data.data(), e.data.length());
        e.dataCrc = crc32c(e.data.data(), static_cast<size_t>(e.data.length()));
    }
    for (ArchiveCompression compression : {ArchiveCompression::None, ArchiveCompression::Best}) {
        const ArchiveLayout layout = layOutArchive(entries, compression, 1024);
        const ChunkFormat format{
            compression == ArchiveCompression::None ? ChunkCoding::Stored : ChunkCoding::Compressed,
            ChunkChecksums::Verify, StrongChecksum::Crc32c};
        for (const auto& [sizes, code] :
             std::vector<std::pair<std::vector<int32_t>, int>>{{{3000, 0}, 0},
                                                               {{2999, 1}, 0},
                                                               {{3000, 1}, kCodeBadFileSize},
                                                               {{kMaxFileSize, 0}, kCodeBadFileSize}}) {
            ArchiveInMemory source(ByteView{layout.data.data(), layout.data.size()});
            ArchiveWalk walk;
            // The names are one letter long, the shortest there is: the bound is exact here.
            EXPECT_EQ(walkArchive(source, format, layout.checksum, sizes, walk), code)
                << sizes[0] << " " << sizes[1];
            EXPECT_EQ(walk.decodedBytes, layout.entryBytes);
        }
    }
}

}  // namespace
}  // namespace halvorn::builder
