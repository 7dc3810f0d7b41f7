// The pure side of the file phase: the chunk queue, in-place entry reading, destinations, shared
// markers, the space estimate, progress values and the volume question.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/checksum.h"
#include "install/archive_rules.h"

namespace halvorn {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes frameOf(uint32_t length, const Bytes& body) {
    Bytes out;
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(length >> shift));
    for (uint8_t b : body) out.push_back(b);
    return out;
}

Bytes viewBytes(const ByteView& v) {
    return Bytes(v.data, v.data + v.size);
}

TEST(ChunkQueueTest, EntriesInOneSegmentStayInPlaceAndCrossingOnesAreJoined) {
    Bytes first = frameOf(3, {1, 2, 3});
    const Bytes second = frameOf(5, {4, 5});
    first.insert(first.end(), second.begin(), second.end());
    ChunkQueue q;
    q.pushView(first.data(), first.size());
    ByteView e;
    ASSERT_TRUE(q.take(e));
    EXPECT_EQ(e.data, first.data() + 4);  // no copy
    EXPECT_EQ(viewBytes(e), (Bytes{1, 2, 3}));

    EXPECT_FALSE(q.take(e));  // 2 of 5 bytes queued
    EXPECT_FALSE(q.empty());
    q.push({6, 7});
    EXPECT_FALSE(q.take(e));  // 4 of 5 bytes: still nothing taken
    q.push({8, 0xAA});
    ASSERT_TRUE(q.take(e));
    EXPECT_EQ(viewBytes(e), (Bytes{4, 5, 6, 7, 8}));
    EXPECT_EQ(q.segmentCount(), 1u);  // the used segments are gone
    EXPECT_FALSE(q.empty());          // 0xAA is left over
}

TEST(ChunkQueueTest, DecodedChunksGiveUpAnIncompleteEntrySoTheyCanGo) {
    // Owned (decoded) chunks: an entry that continues past a chunk is gathered in one buffer at
    // once, and the chunk it came from is released before the next one is queued.
    Bytes first = frameOf(3, {1, 2, 3});
    const Bytes second = frameOf(7, {4, 5});
    first.insert(first.end(), second.begin(), second.end());
    ChunkQueue q;
    q.push(first);
    ByteView e;
    ASSERT_TRUE(q.take(e));
    EXPECT_EQ(viewBytes(e), (Bytes{1, 2, 3}));
    EXPECT_FALSE(q.take(e));
    q.push({6, 7});
    EXPECT_FALSE(q.take(e));
    EXPECT_EQ(q.segmentCount(), 1u);  // everything of the entry in one buffer
    q.push({8, 9, 10, 0, 0});
    q.push({0, 0, 0xBB});  // a further chunk that the entry does not reach
    ASSERT_TRUE(q.take(e));
    EXPECT_EQ(viewBytes(e), (Bytes{4, 5, 6, 7, 8, 9, 10}));
    const Bytes taken = viewBytes(e);
    // The next entry (length 0, its prefix cut over two chunks) is not available: it needs a
    // whole prefix in one chunk.
    EXPECT_FALSE(q.take(e));
    EXPECT_FALSE(q.empty());
    EXPECT_EQ(taken, (Bytes{4, 5, 6, 7, 8, 9, 10}));
}

TEST(ChunkQueueTest, APrefixCutByTheSegmentEndIsNotAvailable) {
    // Three bytes of a prefix at a segment's end do not count, even when the next segment would
    // complete it: the writer never cuts a prefix, so a reader that did would read damage.
    const Bytes a = {0, 0, 0};
    const Bytes b = {0, 1, 2};
    ChunkQueue q;
    q.pushView(a.data(), a.size());
    q.pushView(b.data(), b.size());
    ByteView e;
    EXPECT_FALSE(q.take(e));
    EXPECT_FALSE(q.empty());

    ChunkQueue none;
    EXPECT_FALSE(none.take(e));
    EXPECT_TRUE(none.empty());

    // A zero-length entry is an entry; a negative length never is.
    ChunkQueue zero;
    zero.push(frameOf(0, {}));
    ASSERT_TRUE(zero.take(e));
    EXPECT_EQ(e.size, 0u);
    EXPECT_TRUE(zero.empty());
    ChunkQueue negative;
    negative.push(frameOf(0xFFFFFFFFu, {1, 2, 3}));
    EXPECT_FALSE(negative.take(e));
}

ArchiveEntry sampleEntry(int32_t flags) {
    ArchiveEntry e;
    e.name = "bin\\tool.exe";
    e.kind = 9;
    e.flags = flags;
    e.attributes = 0x21;
    e.data = String("file contents", 13);
    e.dataChecksum = BlockChecksum(e.data.data(), e.data.length());
    e.stamp = FileStamp{2024, 5, 6, 7, 8, 9};
    e.text = "1.2.3.4";
    if (e.asksForShortcut()) e.icon = "tool.ico";
    e.arguments = "/x";
    e.target = "%InstallDir%\\sub\\";
    e.workingDir = "%InstallDir%";
    return e;
}

Bytes entryFrame(const ArchiveEntry& e) {
    ByteWriter w;
    writeArchiveEntry(w, e);
    Bytes b = w.take();
    return Bytes(b.begin() + 4, b.end());
}

TEST(ArchiveEntryInPlaceTest, ReadsEveryFieldAndPointsIntoTheFrame) {
    for (int32_t flags : {0, kEntryDesktopShortcut | kEntryPermanent}) {
        const ArchiveEntry written = sampleEntry(flags);
        const Bytes frame = entryFrame(written);
        ArchiveEntry back;
        ByteView data;
        ASSERT_EQ(readArchiveEntryInPlace(ByteView{frame.data(), frame.size()}, 13, back, data), 0);
        EXPECT_TRUE(back.data.empty());
        ASSERT_EQ(data.size, 13u);
        EXPECT_GE(data.data, frame.data());
        EXPECT_LT(data.data, frame.data() + frame.size());
        back.data = String(reinterpret_cast<const char*>(data.data), 13);
        EXPECT_EQ(back, written) << flags;
    }
}

TEST(ArchiveEntryInPlaceTest, DamageGivesTheCodes) {
    const ArchiveEntry e = sampleEntry(0);
    struct Case {
        const char* what;
        Bytes frame;
        int32_t length;
        int code;
    };
    Bytes flipped = entryFrame(e);
    flipped[30] ^= 0x10;  // inside the data (after 13 name bytes and three numbers)
    Bytes unnamed = entryFrame(e);
    unnamed[0] = 0;
    const Bytes whole = entryFrame(e);
    const Bytes truncated(whole.begin(), whole.begin() + 30);
    const Case cases[] = {
        {"data byte", flipped, 13, kCodeFileChecksum},
        {"empty name", unnamed, 13, kCodeEmptyEntryName},
        {"cut inside the data", truncated, 13, kCodeFileChecksum},
        {"negative length", whole, -1, kCodeNegativeFileLength},
        {"length above the limit", whole, kMaxFileSize + 1, kCodeFileTooLong},
    };
    for (const Case& c : cases) {
        ArchiveEntry back;
        ByteView data;
        EXPECT_EQ(readArchiveEntryInPlace(ByteView{c.frame.data(), c.frame.size()}, c.length, back, data),
                  c.code)
            << c.what;
    }
}

void expandForTest(String& text) {
    text.replaceText("%InstallDir%", "C:\\App");
    text.replaceText("%Temp%", "D:\\Tmp");
}

TEST(EntryDestinationTest, TargetsFlagsAndKindsPickTheFolder) {
    const DestinationFolders folders{"C:\\App", "C:\\Common\\Shared", "C:\\App\\uninst", "C:\\Windows\\Fonts",
                                     "C:\\Windows\\system32"};
    struct Case {
        int32_t kind;
        int32_t flags;
        const char* name;
        const char* target;
        const char* path;
        bool fromInstallOrTarget;
        const char* nameAfter;
    };
    const Case cases[] = {
        {0, 0, "doc\\a.txt", "", "C:\\App\\doc\\a.txt", true, "doc\\a.txt"},
        {5, 0, "run.exe", "", "C:\\App\\run.exe", true, "run.exe"},
        {9, 0, "a.dll", "", "C:\\App\\a.dll", true, "a.dll"},
        {1, 0, "s.dll", "", "C:\\Common\\Shared\\s.dll", false, "s.dll"},
        {4, 0, "f.ttf", "", "C:\\Windows\\Fonts\\f.ttf", false, "f.ttf"},
        {6, 0, "x.dll", "", "C:\\Windows\\system32\\x.dll", false, "x.dll"},
        {7, 0, "c.ocx", "", "C:\\Windows\\system32\\c.ocx", false, "c.ocx"},
        {8, 0, "t.tlb", "", "C:\\Windows\\system32\\t.tlb", false, "t.tlb"},
        // The uninstall subfolder wins over every kind but not over a target.
        {6, kEntryToUninstallDir, "x.dll", "", "C:\\App\\uninst\\x.dll", false, "x.dll"},
        {0, kEntryToUninstallDir, "x.dll", "", "C:\\App\\uninst\\x.dll", false, "x.dll"},
        // A bare file name as target renames the file at its kind's place.
        {1, 0, "s.dll", "t.dll", "C:\\Common\\Shared\\t.dll", false, "t.dll"},
        {0, kEntryToUninstallDir, "a\\s.dll", "t.dll", "C:\\App\\uninst\\t.dll", false, "t.dll"},
        // Targets: expanded, relative to the shared folder for kind 1, else to the installation
        // directory; a trailing backslash takes the file name; two become one first.
        {0, 0, "a\\b.txt", "%InstallDir%\\docs\\", "C:\\App\\docs\\b.txt", true, "a\\b.txt"},
        {0, 0, "a\\b.txt", "sub\\c.txt", "C:\\App\\sub\\c.txt", true, "a\\b.txt"},
        {1, 0, "a\\b.txt", "sub\\", "C:\\Common\\Shared\\sub\\b.txt", true, "a\\b.txt"},
        {6, kEntryToUninstallDir, "b.txt", "%Temp%\\\\", "D:\\Tmp\\b.txt", true, "b.txt"},
        {0, 0, "b.txt", "E:\\x\\y.txt", "E:\\x\\y.txt", true, "b.txt"},
    };
    for (const Case& c : cases) {
        ArchiveEntry e;
        e.kind = c.kind;
        e.flags = c.flags;
        e.name = c.name;
        e.target = c.target;
        EntryDestination d;
        ASSERT_EQ(entryDestination(e, folders, expandForTest, d), 0) << c.path;
        EXPECT_EQ(d.path, String(c.path)) << c.name << " " << c.target;
        EXPECT_EQ(d.fromInstallDirOrTarget, c.fromInstallOrTarget) << c.path;
        EXPECT_EQ(e.name, String(c.nameAfter)) << c.path;
    }
    for (int32_t kind : {2, 3, 10, -1}) {
        ArchiveEntry e;
        e.kind = kind;
        e.name = "a";
        e.target = "C:\\x\\";
        EntryDestination d;
        EXPECT_EQ(entryDestination(e, folders, expandForTest, d), kCodeBadDestinationKind) << kind;
    }
}

TEST(SharedFileEntryTest, MarkersByKindAndPermanence) {
    struct Case {
        int32_t kind;
        int32_t flags;
        bool shared;
        const char* entry;
    };
    const Case cases[] = {
        {1, 0, true, "P"},
        {1, kEntryPermanent, true, "P "},
        {6, 0, true, "P "},
        {7, 0, true, "P^"},
        {7, kEntryPermanent, true, "P "},
        {8, 0, true, "P\xA9"},
        {0, 0, false, ""},
        {4, 0, false, ""},
        {5, 0, false, ""},
        {9, 0, false, ""},
    };
    for (const Case& c : cases) {
        ArchiveEntry e;
        e.kind = c.kind;
        e.flags = c.flags;
        String out;
        EXPECT_EQ(sharedFileEntry(e, "P", out), c.shared) << c.kind;
        if (c.shared) {
            EXPECT_EQ(out, String(c.entry)) << c.kind;
        }
    }
}

TEST(RequiredSpaceTest, SizesRoundUpToWholeClusters) {
    const std::vector<int32_t> sizes = {1, 0, 4096, 4097, kMaxFileSize};
    EXPECT_EQ(clusterRoundedSpace(sizes, 4096), 4096u + 0 + 4096 + 8192 + kMaxFileSize);
    EXPECT_EQ(clusterRoundedSpace(sizes, -1), 1u + 4096 + 4097 + kMaxFileSize);
    EXPECT_EQ(clusterRoundedSpace(sizes, 1), 1u + 4096 + 4097 + kMaxFileSize);
    // The sum does not wrap at 32 bits.
    EXPECT_EQ(clusterRoundedSpace({kMaxFileSize, kMaxFileSize, kMaxFileSize, kMaxFileSize, 1}, 512),
              4ull * kMaxFileSize + 512);
    EXPECT_EQ(clusterRoundedSpace({}, 4096), 0u);
}

TEST(ArchiveProgressTest, IntegerStepsWithoutOverflow) {
    EXPECT_EQ(volumeProgress(0, 100), 3);
    EXPECT_EQ(volumeProgress(40, 100), 9);
    EXPECT_EQ(volumeProgress(0x7FFFFFF0, 0x7FFFFFFF), 19);
    EXPECT_EQ(entryProgress(0, 3), 28);
    EXPECT_EQ(entryProgress(2, 3), 69);
    EXPECT_EQ(entryProgress(99999999, 100000000), 89);
}

TEST(VolumeQuestionTest, WrongDiskSentenceFromTheSecondAttempt) {
    const String insert = "Please insert disk %d into drive %c: and click OK.";
    const String wrong = "The file found is not the right disk or it is damaged.";
    EXPECT_EQ(volumeQuestion(insert, wrong, 2, 'D', 1),
              String("Please insert disk 2 into drive D: and click OK."));
    EXPECT_EQ(volumeQuestion(insert, wrong, 3, 'D', 2),
              String("The file found is not the right disk or it is damaged.\r\n\r\n"
                     "Please insert disk 3 into drive D: and click OK."));
    EXPECT_EQ(volumeQuestion(insert, wrong, 2, 0, 1),
              String("Please insert disk 2 into drive : and click OK."));
}

}  // namespace
}  // namespace halvorn
