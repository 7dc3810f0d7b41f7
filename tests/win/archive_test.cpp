// The archive phases in process over archives made here: chunks stored and compressed, entries
// that cross chunks, the installer's file instead of the mapped image, volume files beside the
// program, and what the file phase leaves for later phases.
#include "install/archive.h"

#include <gtest/gtest.h>
#include <process.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "codec/block_encoder.h"
#include "core/checksum.h"
#include "format/archive.h"
#include "platform/system_paths.h"
#include "startup/session.h"
#include "system/file.h"
#include "system/file_system.h"
#include "win_test_support.h"

namespace halvorn {
namespace {

using test::exists;
using test::readWholeFile;
using test::ScratchFolder;
using Bytes = std::vector<uint8_t>;

ArchiveEntry entry(const char* name, int32_t kind, int32_t flags, const std::string& data) {
    ArchiveEntry e;
    e.name = name;
    e.kind = kind;
    e.flags = flags;
    e.data = String(data.data(), static_cast<int32_t>(data.size()));
    e.dataChecksum = BlockChecksum(e.data.data(), e.data.length());
    e.stamp = FileStamp{2020, 4, 5, 6, 7, 8};
    return e;
}

void appendChunk(Bytes& archive, const uint8_t* bytes, size_t n, bool compressed) {
    const Bytes stored =
        compressed ? CompressBlock(bytes, n, CompressionLevel::Fast) : Bytes(bytes, bytes + n);
    ByteWriter header;
    header.i32(static_cast<int32_t>(stored.size()));
    header.u32(BlockChecksum(stored.data(), static_cast<int32_t>(stored.size())));
    archive.insert(archive.end(), header.bytes().begin(), header.bytes().end());
    archive.insert(archive.end(), stored.begin(), stored.end());
}

// The entries' frames cut into chunks inside each entry's data (never inside a length prefix),
// so that every entry with data continues in the next chunk.
Bytes layOut(const std::vector<ArchiveEntry>& entries, std::vector<int32_t>& sizes, bool compressed) {
    Bytes archive;
    Bytes pending;
    for (const ArchiveEntry& e : entries) {
        ByteWriter frame;
        writeArchiveEntry(frame, e);
        const Bytes& f = frame.bytes();
        const size_t cut =
            4 + static_cast<size_t>(e.name.length()) + 1 + 12 + static_cast<size_t>(e.data.length()) / 2;
        pending.insert(pending.end(), f.begin(), f.begin() + static_cast<std::ptrdiff_t>(cut));
        appendChunk(archive, pending.data(), pending.size(), compressed);
        pending.assign(f.begin() + static_cast<std::ptrdiff_t>(cut), f.end());
        sizes.push_back(e.data.length());
    }
    if (!pending.empty()) appendChunk(archive, pending.data(), pending.size(), compressed);
    return archive;
}

class ArchivePhaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        session_.installDir() = scratch_ / "App";
        ScriptSettings& s = session_.settings();
        s.productFlags = flagBit(ProductFlag::VerifyChecksums);
        s.sharedPath = scratch_ / "Shared";
        s.uninstallSubdir = "uninst";
        s.archiveFromFile = 0;
        s.minimumStepTime = 0;
    }

    // The section as the loader would map it: the header, a one-byte script and the archive, of
    // which the installer holds `embedded` bytes (SectionDataEnd); the rest is elsewhere.
    void setArchive(const Bytes& archive, const std::vector<int32_t>& sizes, size_t embedded) {
        PayloadHeader h;
        h.scriptLength = 1;
        h.fileSizes = sizes;
        h.fileCount = static_cast<int32_t>(sizes.size());
        h.archiveLength = static_cast<int32_t>(archive.size());
        h.archiveChecksum = BlockChecksum(archive.data(), static_cast<int32_t>(archive.size()));
        h.sectionDataEnd = static_cast<int32_t>(archiveOffset(h) + static_cast<int64_t>(embedded));
        ByteWriter header;
        writePayloadHeader(header, h);
        section_ = header.bytes();
        section_.push_back(0);  // the script, never decoded here
        section_.insert(section_.end(), archive.begin(), archive.end());
        readSection(section_.size());
    }
    // The header read from the first `mappedBytes` of the section.
    void readSection(size_t mappedBytes) {
        ASSERT_EQ(session_.payload.readHeader(ByteView{section_.data(), mappedBytes}), 0);
    }

    void runPhases(InstallRun& run) {
        loadArchive(run);
        EXPECT_EQ(session_.progress.percent, 25);
        prepareFolders(run);
        extractFiles(run);
        EXPECT_EQ(session_.progress.percent, 92);
    }

    ScratchFolder scratch_{"archive"};
    Bytes section_;
    Session session_;
};

TEST_F(ArchivePhaseTest, FilesListsAndRecordsFromStoredAndCompressedChunks) {
    const String app = scratch_ / "App";
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "stored");
        std::filesystem::remove_all(app.c_str());
        std::filesystem::remove_all((scratch_ / "Shared").c_str());
        session_.records().shortcuts.clear();
        session_.settings().productFlags = flagBit(ProductFlag::VerifyChecksums) |
                                           (compressed ? flagBit(ProductFlag::CompressedArchive) : 0);

        std::vector<ArchiveEntry> entries = {
            entry("docs\\a.txt", 0, kEntryStartMenuShortcut, "alpha contents"),
            entry("run.exe", 5, 0, "MZ program"),
            entry("s.dll", 1, 0, "shared"),
            entry("keep.dll", 9, kEntryPermanent, "kept"),
            entry("b.txt", 0, 0, "beta"),
            entry("never.txt", 0, 0x04, "never written"),
            entry("com.ocx", 7, 0x04, "a COM server never written"),
            entry("u.txt", 0, kEntryToUninstallDir, ""),
        };
        entries[0].text = "Alpha";
        entries[4].target = "%InstallDir%\\other\\";
        std::vector<int32_t> sizes;
        const Bytes archive = layOut(entries, sizes, compressed);
        setArchive(archive, sizes, archive.size());

        InstallRun run(session_);
        runPhases(run);
        EXPECT_TRUE(run.errorLog.empty()) << run.errorLog.c_str();

        EXPECT_EQ(readWholeFile(app + "\\docs\\a.txt"), "alpha contents");
        EXPECT_EQ(readWholeFile(app + "\\run.exe"), "MZ program");
        EXPECT_EQ(readWholeFile(scratch_ / "Shared\\s.dll"), "shared");
        EXPECT_EQ(readWholeFile(app + "\\keep.dll"), "kept");
        EXPECT_EQ(readWholeFile(app + "\\other\\b.txt"), "beta");
        EXPECT_FALSE(exists(app + "\\never.txt"));
        EXPECT_TRUE(exists(app + "\\uninst\\u.txt"));
        FileInfo info;
        ASSERT_TRUE(fileInfo(app + "\\run.exe", info));
        EXPECT_EQ(info.lastWriteTime.year * 10000 + info.lastWriteTime.month * 100 + info.lastWriteTime.day,
                  20200405);

        // Shared files with their markers (the COM server counted although never written).
        ASSERT_EQ(run.sharedFiles.size(), 2u);
        EXPECT_EQ(run.sharedFiles[0], scratch_ / "Shared\\s.dll");
        EXPECT_TRUE(run.sharedFiles[1].endsWithNoCase("\\com.ocx^")) << run.sharedFiles[1].c_str();
        EXPECT_EQ(run.comServers.size(), 1u);

        // Shortcuts: the start-menu file and the startup program.
        const std::vector<ShortcutRecord>& shortcuts = session_.records().shortcuts;
        ASSERT_EQ(shortcuts.size(), 2u);
        EXPECT_EQ(shortcuts[0].target, app + "\\docs\\a.txt");
        EXPECT_EQ(shortcuts[0].name, String("Alpha"));
        EXPECT_EQ(shortcuts[0].startMenu, 1);
        EXPECT_EQ(shortcuts[0].startup, 0);
        EXPECT_EQ(shortcuts[1].startup, 1);

        // The uninstaller's records: created folders once, listed files, nothing permanent.
        const String& records = run.uninstallFiles.text();
        for (const String& listed : {app + "\\docs", app + "\\docs\\a.txt", app + "\\run.exe",
                                     app + "\\other", app + "\\other\\b.txt", app + "\\uninst\\u.txt"})
            EXPECT_TRUE(records.contains(listed.c_str())) << listed.c_str() << "\n" << records.c_str();
        EXPECT_FALSE(records.contains("keep.dll"));
        EXPECT_FALSE(records.contains("never.txt"));

        // Files written directly, lower-cased.
        EXPECT_EQ(run.installedFiles.count(), 6);
        String lowered = app + "\\docs\\a.txt";
        EXPECT_TRUE(run.installedFiles.contains(lowered.toLower()));
    }
}

TEST_F(ArchivePhaseTest, ArchiveFromTheInstallerFileAndFromVolumes) {
    std::vector<ArchiveEntry> entries = {entry("one.bin", 0, 0, std::string(5000, '1')),
                                         entry("two.bin", 0, 0, std::string(3000, '2'))};
    std::vector<int32_t> sizes;
    const Bytes archive = layOut(entries, sizes, false);
    const String app = scratch_ / "App";

    // The installer's own file holds the archive after the section start; the mapped section ends
    // before the archive, so the archive can only come from the file.
    {
        const String own = scratch_ / "setup.bin";
        setArchive(archive, sizes, 0);
        std::ofstream(own.c_str(), std::ios::binary)
            .write(reinterpret_cast<const char*>(section_.data()),
                   static_cast<std::streamsize>(section_.size()));
        readSection(section_.size() - archive.size());
        session_.settings().archiveFromFile = 1;
        File& file = session_.ownFile;
        ASSERT_EQ(file.open(own, File::OpenExisting | File::NoWrite | File::ShareRead),
                  FileErrorCode::Success);
        session_.payload.useFile(InstallerFile{[&file](uint32_t offset, void* buffer, uint32_t n) {
                                                   return file.readAt(buffer, static_cast<int32_t>(n),
                                                                      static_cast<int32_t>(offset));
                                               },
                                               file.size64()});
        InstallRun run(session_);
        runPhases(run);
        session_.ownFile.close();
        EXPECT_EQ(readWholeFile(app + "\\two.bin"), std::string(3000, '2'));
    }

    // 100 bytes embedded, the rest in volume files 2 and 3 beside the program, each after its
    // identifier (the first volume's is FirstVolumeId, the next one's one more).
    std::filesystem::remove_all(app.c_str());
    session_.settings().archiveFromFile = 0;
    session_.settings().firstVolumeId = 41;
    const String base = String::formatted("hvtest%d-", _getpid());
    session_.settings().volumeBaseName = base;
    const size_t split = 100 + (archive.size() - 100) / 2;
    const String volume2 = test::besideTestProgram((base + "2.VOV").c_str());
    const String volume3 = test::besideTestProgram((base + "3.VOV").c_str());
    auto writeVolume = [&](const String& path, int32_t id, size_t from, size_t to) {
        std::ofstream out(path.c_str(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(&id), 4);
        out.write(reinterpret_cast<const char*>(archive.data() + from),
                  static_cast<std::streamsize>(to - from));
    };
    writeVolume(volume2, 41, 100, split);
    writeVolume(volume3, 42, split, archive.size());
    setArchive(archive, sizes, 100);
    InstallRun run(session_);
    runPhases(run);
    std::error_code ignored;
    std::filesystem::remove(volume2.c_str(), ignored);
    std::filesystem::remove(volume3.c_str(), ignored);
    EXPECT_EQ(readWholeFile(app + "\\one.bin"), std::string(5000, '1'));
    EXPECT_EQ(readWholeFile(app + "\\two.bin"), std::string(3000, '2'));
}

// Damage met in the file phase ends the process: the run first removes the files and folders it
// created, while a file it replaced stays replaced. The death test's child runs the whole test
// again, so the folder is named without the process id that ScratchFolder uses.
TEST_F(ArchivePhaseTest, DamageInTheFilePhaseRemovesWhatTheRunCreated) {
    const String root = platform::tempDirectory() + "\\hvs-archive-damaged-file-phase";
    const String app = root + "\\App";
    const String shared = root + "\\Shared";
    std::filesystem::remove_all(root.c_str());
    std::filesystem::create_directories(shared.c_str());
    { std::ofstream(std::string(shared.c_str()) + "\\s.dll", std::ios::binary) << "old shared"; }
    const auto old = std::filesystem::path(std::string(shared.c_str()) + "\\s.dll");
    std::filesystem::last_write_time(old,
                                     std::filesystem::last_write_time(old) - std::chrono::hours(24 * 3650));
    session_.installDir() = app;
    session_.settings().sharedPath = shared;

    std::vector<ArchiveEntry> entries = {entry("docs\\a.txt", 0, 0, "alpha"),
                                         entry("s.dll", 1, 0, "new shared"), entry("bad.txt", 0, 0, "never")};
    entries[2].kind = 42;  // no destination kind: code 110 when the entry is read
    std::vector<int32_t> sizes;
    const Bytes archive = layOut(entries, sizes, false);
    setArchive(archive, sizes, archive.size());

    EXPECT_EXIT(
        {
            InstallRun run(session_);
            runPhases(run);
        },
        testing::ExitedWithCode(1), "Error code: 110");
    EXPECT_FALSE(exists(app)) << "the installation folder and its subfolders were created by the run";
    EXPECT_EQ(readWholeFile(shared + "\\s.dll"), "new shared");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(shared.c_str()), {}), 1);
    std::filesystem::remove_all(root.c_str());
}

TEST_F(ArchivePhaseTest, EmptyArchivePassesAndSpaceIsRoundedToClusters) {
    setArchive({}, {}, 0);
    InstallRun run(session_);
    runPhases(run);
    EXPECT_TRUE(run.errorLog.empty());

    setArchive({}, {1, 0, 4096}, 0);
    const int64_t cluster = clusterSize("C:\\");
    ASSERT_GT(cluster, 1);
    EXPECT_EQ(requiredSpace(session_, 'c'),
              static_cast<uint64_t>(cluster + 4096 + (cluster > 4096 ? cluster - 4096 : 0)));
    EXPECT_EQ(requiredSpace(session_, '?'), 4097u);
}

}  // namespace
}  // namespace halvorn
