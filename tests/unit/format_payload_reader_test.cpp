// The payload's read sequence on installers the builder makes, where it does what inspect never
// asks of it: a volume source that asks again, entries read in place, the installer file failing.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "builder/installer_writer.h"
#include "format/payload_reader.h"
#include "format/script_records.h"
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

    bool open(const VolumeRequest& request, int64_t& size, int32_t& identifier) override {
        log.push_back("open " + request.fileName.std());
        std::optional<Bytes> next = tries.front();
        tries.pop_front();
        if (!next) return false;
        current_ = *next;
        size = static_cast<int64_t>(current_.size());
        identifier = static_cast<int32_t>(getU32(current_, 0));
        position_ = 4;
        return true;
    }
    bool read(uint8_t* target, size_t n) override {
        log.push_back("read " + std::to_string(n));
        if (failReads) return false;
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
    // code of the sequence up to the script.
    int open(const Bytes& image) {
        image_ = image;
        int code = reader_.findSection(
            InstallerFile{readAtMemory(image_.data(), image_.size()), static_cast<int64_t>(image_.size())});
        if (code != 0) return code;
        const PeSection& s = reader_.section();
        if ((code = reader_.readHeader(ByteView{image_.data() + s.rawOffset, s.rawSize})) != 0) return code;
        if ((code = reader_.decodeScript()) != 0) return code;
        ScriptReader script = reader_.scriptReader();
        return readSettings(script, settings_) && readRecords(script, records_) ? 0 : script.failure();
    }
    // The entries' data after the archive is loaded, and where each lies.
    int readEntries(std::vector<std::string>& data, std::vector<const uint8_t*>& where, int& chunks) {
        if (const int code = reader_.verifyArchive()) return code;
        ArchiveEntries entries = reader_.entries(settings_);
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
    Bytes wrong = built.volumes[0];
    wrong[0] ^= 1;
    ScriptedVolumes volumes;
    volumes.tries = {std::nullopt, std::nullopt, wrong, std::nullopt, built.volumes[0], built.volumes[1]};
    ASSERT_EQ(reader_.loadArchive(settings_, &volumes), 0);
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
    std::vector<std::string> data;
    std::vector<const uint8_t*> where;
    int chunks = 0;
    ASSERT_EQ(readEntries(data, where, chunks), 0);
    EXPECT_EQ(data, std::vector<std::string>{text});

    // A volume that cannot be read after its identifier is damage; a source that gives up ends
    // the sequence without a code.
    ASSERT_EQ(open(built.image), 0);
    ScriptedVolumes failing;
    failing.tries = {built.volumes[0]};
    failing.failReads = true;
    EXPECT_EQ(reader_.loadArchive(settings_, &failing), kCodeVolumeUnreadable);
    EXPECT_EQ(reader_.loadArchive(settings_, nullptr), kVolumeRefused);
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
        ASSERT_EQ(reader_.loadArchive(settings_, nullptr), 0);
        EXPECT_EQ(reader_.archive().data, reader_.mappedSection().data + archiveOffset(reader_.header()))
            << "the archive stays where it is mapped";
        std::vector<std::string> data;
        std::vector<const uint8_t*> where;
        int chunks = 0;
        ASSERT_EQ(readEntries(data, where, chunks), 0);
        EXPECT_EQ(data, (std::vector<std::string>{std::string(3000, 'a'), "beta"}));
        EXPECT_EQ(chunks, built.chunkCount);
        const ByteView archive = reader_.archive();
        const bool inArchive = where[1] >= archive.data && where[1] < archive.data + archive.size;
        EXPECT_EQ(inArchive, std::string(compression) == "none");
    }
}

TEST_F(PayloadReaderTest, AnArchiveReadFromTheFileFailsWhenTheFileCannotBeRead) {
    write("files/a.txt", "alpha");
    const BuiltInstaller built = buildInstaller(
        project(
            "[product]\nname = \"File\"\n[archive]\nfrom_file = true\n[[files]]\nsource = \"files/a.txt\"\n"),
        makeStub(), {});
    ASSERT_EQ(open(built.image), 0);
    ASSERT_EQ(reader_.loadArchive(settings_, nullptr), 0);
    EXPECT_NE(reader_.archive().data, reader_.mappedSection().data + archiveOffset(reader_.header()))
        << "read from the file into a buffer";
    EXPECT_EQ(reader_.verifyArchive(), 0);

    const Bytes image = built.image;
    PayloadReader unreadable;
    const ReadAt readsHeadersOnly = [&image](uint32_t offset, void* buffer, uint32_t n) {
        return offset < 0x400 && readAtMemory(image.data(), image.size())(offset, buffer, n);
    };
    ASSERT_EQ(unreadable.findSection(InstallerFile{readsHeadersOnly, static_cast<int64_t>(image.size())}), 0);
    const PeSection& s = unreadable.section();
    ASSERT_EQ(unreadable.readHeader(ByteView{image.data() + s.rawOffset, s.rawSize}), 0);
    EXPECT_EQ(unreadable.loadArchive(settings_, nullptr), kArchiveUnreadable);
}

}  // namespace
}  // namespace halvorn::builder
