// The uninstaller's removal phases on the real registry and file system: associations put back
// from their backups, fonts, shared counts with their markers, listed files and class keys,
// folders with a user's file and thumbs.db, the start menu, the product's keys and the refusals of
// the installation tree.
#include "uninstall/removal_phases.h"

#include <gtest/gtest.h>
#include <process.h>

#include <filesystem>
#include <fstream>

#include "core/path.h"
#include "platform/system_paths.h"
#include "startup/session.h"
#include "system/file.h"
#include "system/file_system.h"
#include "system/system_folders.h"
#include "win_test_support.h"

namespace halvorn {
namespace {

using test::exists;
using test::ScratchFolder;

// Missing parent folders are created first, so a test can lay out a deep tree by naming only its
// files. The stream is a temporary that closes at the end of its statement, so no handle from here
// keeps a later deletion from working.
void writeFile(const String& path, const char* text = "x") {
    std::filesystem::create_directories(std::filesystem::path(path.c_str()).parent_path());
    std::ofstream(path.c_str(), std::ios::binary) << text;
}

// The process id keeps two runs at the same time apart, and the test name keeps tests apart.
// Within one test the same tag gives the same text again, and callers rely on this: they call it a
// second time to check or delete what they made.
String unique(const char* tag) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return String::formatted("Hv%s-%d-%s", tag, _getpid(), info->name());
}

// A product key of its own below the system's uninstall key, open as the driver holds it.
class RemovalPhasesTest : public ::testing::Test {
protected:
    void SetUp() override {
        session_.options.automaticMode = true;
        productKeyPath_ = join(kUninstallKeyPath, unique("Product"));
        ASSERT_NE(
            run_.productKey.open(LocalMachine, productKeyPath_.c_str(), 0, RegistryKey::AccessReadWrite),
            RegistryKey::OpenFailed);
        // The associations test spells this name out in its backup value, "Halvorn Viewer Backup",
        // so the two must change together.
        run_.displayName = "Halvorn Viewer";
    }
    void TearDown() override {
        // Closed before the deletion, because Windows keeps a deleted key alive until its last
        // open handle is closed.
        run_.productKey.closeAll();
        RegistryKey::deleteKeyPath(LocalMachine, productKeyPath_.c_str());
    }

    // The phases that work from a product value are expected to delete it when they are done; the
    // tests ask for that here.
    bool productValue(const char* name) { return run_.productKey.valueExists(name); }

    String productKeyPath_;
    Session session_;
    // Must stay below session_: members are initialised in the order of declaration, and this one
    // is built from session_.
    UninstallRun run_{session_};
};

// --- associations ---

String classesText(const String& key, const char* value = "") {
    // Two different markers tell a key that is gone from a key that exists without the value. The
    // empty value name stands for the key's default value.
    RegistryKey k;
    // ExistingOnly matters here: a check that created the key it asks about would spoil the later
    // checks for keys that are gone.
    if (k.open(ClassesRoot, key.c_str(), RegistryKey::ExistingOnly, RegistryKey::AccessRead) ==
        RegistryKey::OpenFailed)
        return "<missing>";
    return k.readText(value, "<none>");
}

// A failed ASSERT leaves only this helper, not the test that called it, so the caller carries on
// with an incomplete setup and may report further failures.
void setClassesValue(const String& key, const char* name, const char* text) {
    RegistryKey k(Access::Write);
    ASSERT_NE(k.open(ClassesRoot, key.c_str()), RegistryKey::OpenFailed) << key.c_str();
    ASSERT_TRUE(k.writeText(name, text));
}

TEST_F(RemovalPhasesTest, AssociationsAreRestoredFromTheirBackupsOrRemoved) {
    const char* backup = "Halvorn Viewer Backup";
    struct Case {
        const char* name;
        bool extensionBackup;  // the extension had another type before
        bool defaultIcon;      // the type key has a DefaultIcon subkey
        bool commandBackup;    // the verb's command had another program before
        // Expected afterwards.
        const char* extensionDefault;
        // True where something worth keeping is left below the type: its DefaultIcon, or a command
        // that got its earlier program back.
        bool typeStays;
        // True only with a command backup. Without one the verb goes, even in the default-icon
        // case, where the type key itself stays.
        bool verbStays;
    };
    // In the second case the extension goes back to "OldType" and the type is removed, as its
    // command has no backup. In the last two the extension has no backup but its type survives, so
    // it goes on pointing to that type.
    const Case cases[] = {
        {"created", false, false, false, "<missing>", false, false},
        {"extension-backup", true, false, false, "OldType", false, false},
        {"default-icon", false, true, false, "<type>", true, false},
        {"command-backup", false, false, true, "<type>", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const String extension = "." + unique(c.name);
        const String type = unique(c.name) + "File";
        setClassesValue(extension, "", type.c_str());
        if (c.extensionBackup) setClassesValue(extension, backup, "OldType");
        setClassesValue(type, "", "Viewer document");
        setClassesValue(type + "\\shell", "", "open");
        // Each case gets this backup of the default verb, but its return is checked only where the
        // verb stays, since the shell key may be gone in the others.
        setClassesValue(type + "\\shell", backup, "edit");
        setClassesValue(type + "\\shell\\open\\command", "", "viewer.exe \"%1\"");
        if (c.commandBackup) setClassesValue(type + "\\shell\\open\\command", backup, "old.exe \"%1\"");
        if (c.defaultIcon) setClassesValue(type + "\\DefaultIcon", "", "viewer.exe,0");

        FileAssociation record;
        record.extension = extension;
        record.fileType = type;
        record.verb = "open";
        restoreAssociations({record}, run_.displayName);

        // "<type>" in the table stands for the type's name, which holds the process id and so
        // can't be written there as a constant.
        const String expectedExtension =
            String(c.extensionDefault) == "<type>" ? type : String(c.extensionDefault);
        EXPECT_EQ(classesText(extension), expectedExtension);
        // A backup is used up by the restore: its text moves to the default value and the backup
        // value goes.
        if (c.extensionBackup) {
            EXPECT_EQ(classesText(extension, backup), "<none>");
        }
        EXPECT_EQ(RegistryKey::exists(ClassesRoot, type.c_str()), c.typeStays);
        EXPECT_EQ(RegistryKey::exists(ClassesRoot, (type + "\\shell\\open").c_str()), c.verbStays);
        if (c.verbStays) {
            EXPECT_EQ(classesText(type + "\\shell\\open\\command"), "old.exe \"%1\"");
            EXPECT_EQ(classesText(type + "\\shell\\open\\command", backup), "<none>");
            EXPECT_EQ(classesText(type + "\\shell"), "edit");  // the default verb is restored too
        }
        if (c.defaultIcon) {
            EXPECT_EQ(classesText(type + "\\DefaultIcon"), "viewer.exe,0");
        }
        // Some cases have lost one or both keys by now, so the results of these deletions are not
        // looked at.
        RegistryKey::deleteKey(ClassesRoot, "", type.c_str());
        RegistryKey::deleteKey(ClassesRoot, "", extension.c_str());
    }
}

// --- fonts ---

TEST_F(RemovalPhasesTest, FontsLoseTheirRegistrationAndFile) {
    const String fontsFolder = specialFolder(SpecialFolder::Fonts);
    const String file = unique("Font") + ".ttf";
    const String name = unique("Font") + " (TrueType)";
    // The content is a single "x" and no real font, so the test covers the registry value and the
    // file, not a font in use.
    writeFile(join(fontsFolder, file));
    const char* fontsKey = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
    {
        RegistryKey fonts(Access::Write);
        ASSERT_NE(fonts.open(LocalMachine, fontsKey), RegistryKey::OpenFailed);
        ASSERT_TRUE(fonts.writeText(name.c_str(), file));
    }
    // The record is a run of quoted pairs, the registry value's name and then the file's name,
    // each string followed by a space. The file name has no folder; it is taken as lying in the
    // Fonts folder.
    const String text = "\"" + name + "\" \"" + file + "\" ";
    // The text is passed to the phase as an argument too. This copy is there so that its deletion
    // can be seen at the end.
    run_.productKey.writeText("ProductFonts", text);

    removeFonts(run_, text);

    EXPECT_FALSE(exists(join(fontsFolder, file)));
    RegistryKey fonts;
    ASSERT_NE(fonts.open(LocalMachine, fontsKey, RegistryKey::ExistingOnly, RegistryKey::AccessRead),
              RegistryKey::OpenFailed);
    EXPECT_FALSE(fonts.valueExists(name.c_str()));
    EXPECT_FALSE(productValue("ProductFonts"));
}

// --- shared files ---

TEST_F(RemovalPhasesTest, SharedCountsGoDownAndUsedUpFilesGo) {
    ScratchFolder folder("shared");
    const String three = folder / "three.dll", one = folder / "one.dll", kept = folder / "kept.dll",
                 uncounted = folder / "uncounted.dll";
    for (const String& f : {three, one, kept, uncounted}) writeFile(f);
    const char* sharedKey = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
    // This key stays open while the phase runs. Later reads through it still see the phase's
    // changes, because a registry handle shows the live key and no snapshot.
    RegistryKey counts(Access::Write);
    ASSERT_NE(counts.open(LocalMachine, sharedKey), RegistryKey::OpenFailed);
    counts.writeInt(three.c_str(), 3);
    counts.writeInt(one.c_str(), 1);
    counts.writeInt(kept.c_str(), 1);
    // Quoted paths are separated by semicolons. The space before the closing quote of kept.dll is
    // part of the record: it marks a file whose count goes down but which is not deleted, even
    // when the count is used up.
    const String text = "\"" + three + "\";\"" + one + "\";\"" + kept + " \";\"" + uncounted + "\"";
    run_.productKey.writeText("SharedFiles", text);

    releaseSharedFiles(run_, text);

    // From 3 to 2, so other users remain and the file stays. The default of -1 would show a value
    // that had vanished, which a default of 0 could hide.
    EXPECT_EQ(counts.readInt(three.c_str(), -1), 2);
    EXPECT_TRUE(exists(three));
    // A count of 1 is used up by this release. The value is then removed, not left at 0, and the
    // file goes with it.
    EXPECT_FALSE(counts.valueExists(one.c_str()));
    EXPECT_FALSE(exists(one));
    EXPECT_FALSE(counts.valueExists(kept.c_str()));  // counted down, never deleted
    EXPECT_TRUE(exists(kept));
    EXPECT_TRUE(exists(uncounted));  // no count: not ours to delete
    EXPECT_FALSE(productValue("SharedFiles"));
    EXPECT_EQ(run_.errorLog, "");

    // A second product's release of the file at count 2 leaves it at 1.
    releaseSharedFiles(run_, "\"" + three + "\"");
    EXPECT_EQ(counts.readInt(three.c_str(), -1), 1);
    EXPECT_TRUE(exists(three));
    // The count is still 1 in the machine's real list, so the test has to take it out itself.
    counts.deleteValue(three.c_str());
}

// --- listed files and class keys ---

TEST_F(RemovalPhasesTest, ListedFilesGoAndThoseInUseAreRecordedAgain) {
    ScratchFolder folder("listed");
    const String gone = folder / "app\\viewer.exe", held = folder / "app\\viewer.dll",
                 missing = folder / "app\\never.txt";
    writeFile(gone);
    writeFile(held);
    const String classKey = unique("Class");
    // The subkey gives the class key some content, so the check below shows that a listed class
    // key goes together with what is under it.
    setClassesValue(classKey + "\\CLSID", "", "{0}");
    File holder;
    // The handle stays open until all checks are done. It makes the deletion of viewer.dll fail,
    // as it would for a program still in use.
    ASSERT_EQ(holder.open(held.c_str(), File::OpenOrCreate), FileErrorCode::Success);

    // Records act only inside the product's folders, class keys only as its associations name them.
    run_.roots.add(folder.path());
    FileAssociation association;
    association.extension = ".none";
    association.fileType = classKey;
    const std::vector<String> list = {gone,
                                      "",
                                      "~" + folder / "app",
                                      held,
                                      "!" + classKey,
                                      missing,
                                      "~" + folder / "app\\data",
                                      "!CLSID",
                                      folder / "..\\outside.txt"};
    removeListedItems(run_, list, {association});

    EXPECT_FALSE(exists(gone));
    EXPECT_TRUE(exists(held));
    EXPECT_FALSE(RegistryKey::exists(ClassesRoot, classKey.c_str()));
    String lowerGone = gone;
    // Deleted paths are kept in lower case, so a lookup has to lower its own path first.
    EXPECT_TRUE(run_.deletedFiles.contains(lowerGone.toLower()));
    // Only viewer.exe counts as deleted. Neither the file in use nor the one that was never there
    // is added.
    EXPECT_EQ(run_.deletedFiles.count(), 1);
    const std::vector<String> folders = {folder / "app", folder / "app\\data"};
    // Folders are only collected here, in the order of the list; removing them is left to
    // removeFolders, when their files are gone.
    EXPECT_EQ(run_.folders, folders);
    // Only the file in use is written down for another attempt. The missing file needs none, and
    // the refused records are not carried over.
    EXPECT_EQ(run_.uninstallFiles.text(), held + "\r\n");
    // The message text is empty without Uninstall.DAT; refused records name their line.
    EXPECT_EQ(run_.errorLog, " " + held +
                                 "\r\nRefused line 8 of Uninstall.DAT (class key no association names): "
                                 "!CLSID\r\nRefused line 9 of Uninstall.DAT (\".\" or \"..\" in the path): " +
                                 folder / "..\\outside.txt" + "\r\n");
    holder.close();
}

// --- folders ---

TEST_F(RemovalPhasesTest, FoldersGoUpToTheFirstThatIsNotEmpty) {
    ScratchFolder scratch("folders");
    const String install = scratch / "Viewer", uninstall = install + "\\uninst";
    writeFile(install + "\\a\\b\\c\\thumbs.db");
    writeFile(install + "\\a\\b\\thumbs.db");
    writeFile(install + "\\data\\user\\notes.txt", "mine");
    writeFile(install + "\\data\\user\\thumbs.db");
    writeFile(install + "\\data\\user\\cache\\thumbs.db");
    writeFile(install + "\\thumbs.db");
    writeFile(uninstall + "\\thumbs.db");
    writeFile(uninstall + "\\Uninstall.DAT");

    run_.roots.add(install);
    // The folder a\b is in no record, so it can go only by the climb from a\b\c. The list also
    // names a before a\b\c, which shows that a parent may come before its child.
    removeFolders(run_, {install + "\\a", install + "\\data\\user\\cache", install + "\\a\\b\\c"}, install,
                  uninstall);

    EXPECT_FALSE(exists(install + "\\a"));
    EXPECT_FALSE(exists(install + "\\data\\user\\cache"));
    EXPECT_TRUE(exists(install + "\\data\\user\\notes.txt"));
    // A thumbs.db does not count as content and is deleted even where notes.txt keeps the folder
    // itself in place.
    EXPECT_FALSE(exists(install + "\\data\\user\\thumbs.db"));
    EXPECT_FALSE(exists(install + "\\thumbs.db"));
    EXPECT_FALSE(exists(uninstall + "\\thumbs.db"));
    EXPECT_TRUE(exists(uninstall + "\\Uninstall.DAT"));

    EXPECT_EQ(run_.uninstallFiles.text(), "");

    // The walk stops at the product's folders even when they have become empty; a folder still
    // held by a file is kept for the next attempt.
    run_.roots = ConfinementRoots();
    run_.roots.add(install + "\\data");
    removeFolders(run_, {install + "\\data\\user"}, install + "\\data", uninstall);
    EXPECT_TRUE(exists(install + "\\data\\user\\notes.txt"));
    // This time the folder was listed itself and could not go. It is recorded with the "~" prefix
    // that removeListedItems reads, so the text can serve as a list again.
    EXPECT_EQ(run_.uninstallFiles.text(), "~" + install + "\\data\\user\r\n");
    std::filesystem::remove(std::filesystem::path((install + "\\data\\user\\notes.txt").c_str()));
    removeFolders(run_, {install + "\\data\\user"}, install + "\\data", uninstall);
    EXPECT_FALSE(exists(install + "\\data\\user"));
    // It is empty now but is itself the root, where the climb ends. In the first part the root was
    // one level higher.
    EXPECT_TRUE(exists(install + "\\data"));
}

// --- start menu ---

TEST_F(RemovalPhasesTest, StartMenuFolderTwoLevelsDeepGoesWithItsParent) {
    const String programs = specialFolder(SpecialFolder::Programs);
    const String vendor = unique("Vendor");
    std::filesystem::create_directories((programs + "\\" + vendor + "\\Viewer").c_str());
    writeFile(programs + "\\" + unique("Other") + "\\keep.lnk");  // Programs is not empty

    removeStartMenuFolder(vendor + "\\Viewer", DesktopOwner::CurrentUser);

    EXPECT_FALSE(exists(programs + "\\" + vendor));
    EXPECT_TRUE(exists(programs + "\\" + unique("Other") + "\\keep.lnk"));
    std::filesystem::remove_all((programs + "\\" + unique("Other")).c_str());

    // A folder that still holds a shortcut of someone else stays, and so does its parent.
    writeFile(programs + "\\" + vendor + "\\Viewer\\other.lnk");
    removeStartMenuFolder(vendor + "\\Viewer", DesktopOwner::CurrentUser);
    EXPECT_TRUE(exists(programs + "\\" + vendor + "\\Viewer\\other.lnk"));
    std::filesystem::remove_all((programs + "\\" + vendor).c_str());

    // Nothing to remove: the Programs folder is never a candidate, even when it is empty.
    removeStartMenuFolder("", DesktopOwner::CurrentUser);
    EXPECT_TRUE(exists(programs));
}

// --- product registry ---

TEST_F(RemovalPhasesTest, ProductKeysGoWithTheirEmptiedParents) {
    const String vendor = unique("Vendor");
    // One relative path serves both roots: the phase is called once and has to clear the product
    // below the machine and below the user.
    for (uint32_t root : {LocalMachine, CurrentUser}) {
        RegistryKey k(Access::Write);
        // The value lies one level below the product's key, so that key has to go with its subkeys
        // and values. Its parents go only when nothing is left in them.
        ASSERT_NE(k.open(root, ("Software\\" + vendor + "\\Viewer\\Settings").c_str()),
                  RegistryKey::OpenFailed);
        k.writeText("Theme", "dark");
    }
    // Below the user's root the vendor key holds a value of its own and stays.
    {
        RegistryKey k(Access::Write);
        ASSERT_NE(k.open(CurrentUser, ("Software\\" + vendor).c_str()), RegistryKey::OpenFailed);
        k.writeText("Licence", "x");
    }
    run_.productKey.writeText("ProductRegistry", vendor + "\\Viewer");

    removeProductRegistry(run_, vendor + "\\Viewer");

    EXPECT_FALSE(RegistryKey::exists(LocalMachine, ("Software\\" + vendor).c_str()));
    EXPECT_FALSE(RegistryKey::exists(CurrentUser, ("Software\\" + vendor + "\\Viewer").c_str()));
    EXPECT_TRUE(RegistryKey::exists(CurrentUser, ("Software\\" + vendor).c_str()));
    // The climb through emptied parents has to end below Software; a key next to the vendor's
    // shows that it did.
    EXPECT_TRUE(RegistryKey::exists(LocalMachine, "Software\\Microsoft"));
    EXPECT_FALSE(productValue("ProductRegistry"));
    RegistryKey::deleteKeyPath(CurrentUser, ("Software\\" + vendor).c_str());
}

// --- installation tree ---

TEST_F(RemovalPhasesTest, InstallTreeGoesUnlessItIsProgramFilesOrWindows) {
    ScratchFolder scratch("tree");
    const String install = scratch / "Viewer";
    writeFile(install + "\\bin\\viewer.exe");
    // Unlike the folder phase, which spares a user's file, this one takes the whole tree with
    // everything in it.
    writeFile(install + "\\user.txt");
    removeInstallTree(install);
    EXPECT_FALSE(exists(install));

    // Refused: a marker file in each refused folder stays.
    const String programFiles = specialFolder(SpecialFolder::ProgramFiles);
    const String marker = programFiles + "\\" + unique("Marker") + ".txt";
    writeFile(marker);
    // Tried with and without the closing backslash, as the refusal must not depend on how the path
    // is spelled. These are the machine's real folders: if the refusal broke, the call would start
    // deleting them, not just fail the check.
    removeInstallTree(programFiles + "\\");
    removeInstallTree(programFiles);
    EXPECT_TRUE(exists(marker));
    std::filesystem::remove(marker.c_str());
    // The marker lies directly in the Windows folder, so the test needs the right to write there,
    // as it does for Program Files.
    const String windowsMarker = platform::windowsDirectory() + "\\" + unique("Marker") + ".txt";
    writeFile(windowsMarker);
    removeInstallTree(platform::windowsDirectory() + "\\");
    EXPECT_TRUE(exists(windowsMarker));
    std::filesystem::remove(windowsMarker.c_str());
}

}  // namespace
}  // namespace halvorn
