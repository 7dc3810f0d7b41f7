// Taking entries from the archive: the chunk queue and in-place entry reading.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/checksum.h"
#include "core/crc32c.h"
#include "format/archive_reader.h"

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
    e.dataCrc = crc32c(e.data.data(), static_cast<size_t>(e.data.length()));
    e.stamp = FileStamp{2024, 5, 6, 7, 8, 9};
    e.text = "1.2.3.4";
    if (e.asksForShortcut()) e.icon = "tool.ico";
    e.arguments = "/x";
    e.target = "%InstallDir%\\sub\\";
    e.workingDir = "%InstallDir%";
    return e;
}

Bytes entryFrame(const ArchiveEntry& e, StrongChecksum strong = StrongChecksum::None) {
    ByteWriter w;
    writeArchiveEntry(w, e, strong);
    Bytes b = w.take();
    return Bytes(b.begin() + 4, b.end());
}

TEST(ArchiveEntryInPlaceTest, ReadsEveryFieldAndPointsIntoTheFrame) {
    for (StrongChecksum strong : {StrongChecksum::None, StrongChecksum::Crc32c}) {
        for (int32_t flags : {0, kEntryDesktopShortcut | kEntryPermanent}) {
            ArchiveEntry written = sampleEntry(flags);
            if (strong == StrongChecksum::None) written.dataCrc = 0;
            const Bytes frame = entryFrame(written, strong);
            ArchiveEntry back;
            ByteView data;
            ASSERT_EQ(readArchiveEntryInPlace(ByteView{frame.data(), frame.size()}, 13, strong, back, data),
                      0);
            EXPECT_TRUE(back.data.empty());
            ASSERT_EQ(data.size, 13u);
            EXPECT_GE(data.data, frame.data());
            EXPECT_LT(data.data, frame.data() + frame.size());
            back.data = String(reinterpret_cast<const char*>(data.data), 13);
            EXPECT_EQ(back, written) << flags;
        }
    }
}

TEST(ArchiveEntryInPlaceTest, DamageGivesTheCodes) {
    const ArchiveEntry e = sampleEntry(0);
    struct Case {
        const char* what;
        Bytes frame;
        int32_t length;
        StrongChecksum strong;
        int code;
    };
    constexpr size_t kData = 25;  // after 13 name bytes and three numbers
    Bytes flipped = entryFrame(e);
    flipped[kData + 5] ^= 0x10;
    Bytes unnamed = entryFrame(e);
    unnamed[0] = 0;
    const Bytes whole = entryFrame(e);
    const Bytes truncated(whole.begin(), whole.begin() + 30);
    // +1 on the low byte of the data's first word, -1 on that of its second: the additive checksum
    // stays the same, the CRC does not.
    auto compensated = [&](StrongChecksum strong) {
        Bytes b = entryFrame(e, strong);
        ++b[kData];
        --b[kData + 4];
        return b;
    };
    const Case cases[] = {
        {"data byte", flipped, 13, StrongChecksum::None, kCodeFileChecksum},
        {"empty name", unnamed, 13, StrongChecksum::None, kCodeEmptyEntryName},
        {"cut inside the data", truncated, 13, StrongChecksum::None, kCodeFileChecksum},
        {"negative length", whole, -1, StrongChecksum::None, kCodeNegativeFileLength},
        {"length above the limit", whole, kMaxFileSize + 1, StrongChecksum::None, kCodeFileTooLong},
        {"compensating pair, additive checksum only", compensated(StrongChecksum::None), 13,
         StrongChecksum::None, 0},
        {"compensating pair, with the CRC", compensated(StrongChecksum::Crc32c), 13, StrongChecksum::Crc32c,
         kCodeFileChecksum},
    };
    for (const Case& c : cases) {
        ArchiveEntry back;
        ByteView data;
        EXPECT_EQ(
            readArchiveEntryInPlace(ByteView{c.frame.data(), c.frame.size()}, c.length, c.strong, back, data),
            c.code)
            << c.what;
    }
}

}  // namespace
}  // namespace halvorn
