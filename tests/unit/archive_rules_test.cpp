// The pure side of the file phase: destinations, shared markers, the space estimate, progress
// values and the volume question.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "install/archive_rules.h"

namespace halvorn {
namespace {

// Checks rules that take folders, sizes and texts as plain arguments, mostly as tables of cases
// with the expected result beside the input. This function is handed to entryDestination as the
// callback that expands variables in a target, editing the text in place. Its two folders lie on
// different drives, so a result on D: can only come from an expanded target.
void expandForTest(String& text) {
    text.replaceText("%InstallDir%", "C:\\App");
    text.replaceText("%Temp%", "D:\\Tmp");
}

TEST(EntryDestinationTest, TargetsFlagsAndKindsPickTheFolder) {
    // The order matters: installation, shared, uninstall, fonts and system folder. Each path is
    // different, so a mixed-up field shows in the result.
    const DestinationFolders folders{"C:\\App", "C:\\Common\\Shared", "C:\\App\\uninst", "C:\\Windows\\Fonts",
                                     "C:\\Windows\\system32"};
    struct Case {
        int32_t kind;
        int32_t flags;
        const char* name;
        const char* target;
        const char* path;
        // Expected true for kinds 0, 5 and 9 in their usual place and for a target with a folder
        // part; false for the other places, even when a bare target renames the file.
        bool fromInstallOrTarget;
        // A bare target also replaces the entry's own name, dropping its folder: "a\s.dll" becomes
        // "t.dll". A target with a backslash leaves the name alone.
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
        // Built anew for each case, because the call may rewrite the entry's name.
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
    // These kinds are refused even though the absolute target alone would settle the path.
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
    // The marker is what follows the path "P". Permanence turns kind 7's "^" into a space, while
    // kind 6 has the space without the flag.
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
        // For a kind that is not shared, only the return value counts; the text is left unchecked.
        if (c.shared) {
            EXPECT_EQ(out, String(c.entry)) << c.kind;
        }
    }
}

TEST(RequiredSpaceTest, SizesRoundUpToWholeClusters) {
    const std::vector<int32_t> sizes = {1, 0, 4096, 4097, kMaxFileSize};
    // With 4096-byte clusters, 1 takes 4096, 0 takes nothing, 4096 stays and 4097 takes 8192. The
    // largest size is expected unrounded, so it must be a multiple of the cluster.
    EXPECT_EQ(clusterRoundedSpace(sizes, 4096), 4096u + 0 + 4096 + 8192 + kMaxFileSize);
    // A cluster size of -1 gives the plain sum, just as 1 does.
    EXPECT_EQ(clusterRoundedSpace(sizes, -1), 1u + 4096 + 4097 + kMaxFileSize);
    EXPECT_EQ(clusterRoundedSpace(sizes, 1), 1u + 4096 + 4097 + kMaxFileSize);
    // The sum does not wrap at 32 bits.
    EXPECT_EQ(clusterRoundedSpace({kMaxFileSize, kMaxFileSize, kMaxFileSize, kMaxFileSize, 1}, 512),
              4ull * kMaxFileSize + 512);
    EXPECT_EQ(clusterRoundedSpace({}, 4096), 0u);
}

TEST(ArchiveProgressTest, IntegerStepsWithoutOverflow) {
    EXPECT_EQ(volumeProgress(0, 100), 3);
    // The expected values fit 3 + 17 * done / total, rounded down: 17 * 40 / 100 is 6, giving 9.
    EXPECT_EQ(volumeProgress(40, 100), 9);
    // Multiplying these before dividing would overflow 32 bits; just short of the end the result
    // stays at 19.
    EXPECT_EQ(volumeProgress(0x7FFFFFF0, 0x7FFFFFFF), 19);
    EXPECT_EQ(entryProgress(0, 3), 28);
    // Fits 28 + 62 * index / count, rounded down: 124 / 3 is 41, giving 69.
    EXPECT_EQ(entryProgress(2, 3), 69);
    EXPECT_EQ(entryProgress(99999999, 100000000), 89);
}

TEST(VolumeQuestionTest, WrongDiskSentenceFromTheSecondAttempt) {
    const String insert = "Please insert disk %d into drive %c: and click OK.";
    const String wrong = "The file found is not the right disk or it is damaged.";
    // The last argument is the attempt, counted from 1.
    EXPECT_EQ(volumeQuestion(insert, wrong, 2, 'D', 1),
              String("Please insert disk 2 into drive D: and click OK."));
    EXPECT_EQ(volumeQuestion(insert, wrong, 3, 'D', 2),
              String("The file found is not the right disk or it is damaged.\r\n\r\n"
                     "Please insert disk 3 into drive D: and click OK."));
    // Drive 0 must drop the %c altogether and not put a NUL character into the text.
    EXPECT_EQ(volumeQuestion(insert, wrong, 2, 0, 1),
              String("Please insert disk 2 into drive : and click OK."));
}

}  // namespace
}  // namespace halvorn
