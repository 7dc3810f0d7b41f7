// The removal phases of the uninstaller.
#include "uninstall/removal_phases.h"

#include <algorithm>

#include "core/message_format.h"
#include "core/path.h"
#include "operations/pending_operations.h"
#include "platform/components.h"
#include "platform/firewall.h"
#include "platform/system_info.h"
#include "platform/system_paths.h"
#include "startup/script_reader.h"
#include "startup/session.h"
#include "startup/variables.h"
#include "system/file.h"
#include "system/file_system.h"
#include "system/system_folders.h"
#include "ui/user_messages.h"
#include "uninstall/path_confinement_rules.h"
#include "uninstall/removal_rules.h"

namespace halvorn {
namespace {

// Undoes what an installation put on the system, one phase per kind of thing, from file
// associations to the installation tree. removeListedItems must run before removeFolders: it
// empties the folders and fills run.folders, run.shortcutFolders and run.uninstallFiles, and
// removeFolders adds to the last of these. run.roots must be filled before either runs, since file
// and folder records and the walk upwards are checked against it. Phases that work from a value of
// run.productKey delete it once used, so that a repeated run does not apply it twice.
constexpr int kMaxRegistryWalk = 20;
constexpr int kMaxStartMenuWalk = 20;

// Puts a key's earlier default value back from its backup value; true when there was one.
bool restoreKey(RegistryKey& key, const String& backupName) {
    // A missing and a blank backup count alike as no earlier owner, and the key is then left as it
    // is.
    const String backup = key.readText(backupName.c_str(), "");
    if (backup.isBlank()) return false;
    // The default value is written before the backup goes, so an interruption between the two
    // steps still leaves the backup to restore from.
    key.writeText("", backup);
    key.deleteValue(backupName.c_str());
    return true;
}

bool openExisting(RegistryKey& key, const char* subkey) {
    return key.openSub(subkey, RegistryKey::ExistingOnly, RegistryKey::AccessReadWriteDelete) !=
           RegistryKey::OpenFailed;
}

// Works down the type key with one RegistryKey object: each openSub goes a level deeper and each
// close comes back up, so the two must stay paired or later steps act on the wrong key.
void restoreAssociation(const FileAssociation& record, const String& backupName) {
    bool extensionRestored = false;
    {
        // The block ends the life of this handle before the extension key may be deleted at the
        // end of the function.
        RegistryKey extension(Access::Write);
        if (extension.open(ClassesRoot, record.extension.c_str(), RegistryKey::ExistingOnly,
                           RegistryKey::AccessReadWrite) != RegistryKey::OpenFailed)
            extensionRestored = restoreKey(extension, backupName);
    }
    // Without the type key the function ends here, and the extension key stays even when it had no
    // backup.
    RegistryKey type(Access::Write);
    if (type.open(ClassesRoot, record.fileType.c_str(), RegistryKey::ExistingOnly,
                  RegistryKey::AccessReadWriteDelete) == RegistryKey::OpenFailed)
        return;
    restoreKey(type, backupName);
    if (openExisting(type, "DefaultIcon")) {
        restoreKey(type, backupName);
        type.close();
    }
    if (openExisting(type, "shell")) {
        restoreKey(type, backupName);  // the default verb
        // CreateMissing lets a verb that is already gone take the same path; the key made here has
        // no command, so it is deleted again below.
        if (type.openSub(record.verb.c_str(), RegistryKey::CreateMissing,
                         RegistryKey::AccessReadWriteDelete) != RegistryKey::OpenFailed) {
            // A verb whose command had an earlier owner stays with that command.
            bool deleteVerb = true;
            if (openExisting(type, "command")) {
                if (restoreKey(type, backupName)) deleteVerb = false;
                type.close();
            }
            // Back to "shell", because the verb is deleted by name from its parent key.
            type.close();
            if (deleteVerb) type.deleteSubkey(record.verb.c_str());
        }
        // Counted while "shell" is still the open key; after the close the count would be that of
        // the type key.
        const bool shellEmpty = type.subkeyCount() == 0;
        type.close();
        if (shellEmpty) type.deleteSubkey("shell");
    }
    // A type key that still has subkeys is in use by something else and stays, together with its
    // extension. Otherwise the type goes, and the extension follows unless its earlier default
    // value was just put back.
    if (type.subkeyCount() == 0) {
        type.close();
        RegistryKey::deleteKey(ClassesRoot, "", record.fileType.c_str());
        if (!extensionRestored) RegistryKey::deleteKey(ClassesRoot, "", record.extension.c_str());
    }
}

}  // namespace

void restoreAssociations(const std::vector<FileAssociation>& records, const String& displayName) {
    const String backupName = associationBackupName(displayName);
    for (const FileAssociation& record : records) restoreAssociation(record, backupName);
}

void removeFonts(UninstallRun& run, const String& fontsText) {
    const bool nt = platform::versionInfo().platform == VersionRecord::WindowsNT;
    const String fontsFolder = specialFolder(SpecialFolder::Fonts);
    bool handled = false;
    for (const ProductFont& font : parseProductFonts(fontsText)) {
        // Declining keeps the font's registration and file. The "ProductFonts" value is still
        // deleted after the loop, so a later run does not ask about this font again.
        if (!run.session.automatic() && run.has(ProductFlag::ConfirmFontRemoval) &&
            !askYesNo(run.session,
                      fillMessage(LanguageString(run.session, StringId::RemoveFontQuestion), {font.name}),
                      LanguageString(run.session, StringId::RemoveFontCaption)))
            continue;
        RegistryKey fonts(Access::Write);
        if (fonts.open(LocalMachine, nt ? kFontsKeyNt : kFontsKey9x, RegistryKey::CreateMissing,
                       RegistryKey::AccessReadWrite) != RegistryKey::OpenFailed)
            fonts.deleteValue(font.name.c_str());
        // The font is unloaded before its file is deleted, as a loaded font can keep the file in
        // use.
        platform::removeFontResource(font.file.c_str());
        deleteFile(join(fontsFolder, font.file), DeleteNow);
        handled = true;
    }
    run.productKey.deleteValue("ProductFonts");
    // Sent once for the whole list, and not at all when each font was declined or none was listed.
    if (handled) platform::broadcastFontChange();
}

void releaseSharedFiles(UninstallRun& run, const String& sharedFilesText) {
    if (sharedFilesText.empty()) return;
    RegistryKey counts(Access::Write);
    if (counts.open(LocalMachine, kSharedDllsKeyPath, RegistryKey::ExistingOnly,
                    RegistryKey::AccessReadWrite) == RegistryKey::OpenFailed) {
        // The value stays, so that a later run can still give the counts back.
        run.errorLog.append("REGISTRY ERROR:  Unable to adjust shared file reference counts.\r\n\r\n");
        return;
    }
    for (const SharedFileEntry& entry : parseSharedFiles(sharedFilesText)) {
        const char* name = entry.path.c_str();
        // A file without a count entry is skipped entirely: it is neither unregistered nor
        // deleted.
        if (!counts.valueExists(name)) continue;
        // A count of 3 is written back as 2 and the file stays; a count of 1 has its value deleted
        // and the file is released; a count of 0 is left in place and the file is released too.
        const SharedCountChange change = lowerSharedCount(counts.readInt(name, 0));
        if (change.action == SharedCountChange::Write)
            counts.writeInt(name, change.newCount);
        else if (change.action == SharedCountChange::DeleteValue)
            counts.deleteValue(name);
        // An entry marked as kept still gives its count back, but goes no further.
        if (!change.release || entry.kept) continue;
        // Unregistering comes before the deletion because the export is called in the file itself.
        if (entry.selfRegistering) platform::callComponentExport(name, "DllUnregisterServer");
        if (entry.typeLibrary) platform::unregisterTypeLibrary(name);
        if (!fileExists(entry.path)) continue;
        if (!run.session.automatic() && run.has(ProductFlag::ConfirmSharedRemoval) &&
            !askYesNo(
                run.session,
                fillMessage(LanguageString(run.session, StringId::RemoveSharedFileQuestion), {entry.path}),
                LanguageString(run.session, StringId::RemoveSharedFileCaption)))
            continue;
        deleteFile(entry.path, DeleteNow);
    }
    counts.close();
    // Deleted only after the whole list is done; left in place, it would make the next run lower
    // the same counts again.
    run.productKey.deleteValue("SharedFiles");
}

void removeListedItems(UninstallRun& run, const std::vector<String>& fileList,
                       const std::vector<FileAssociation>& associations) {
    run.uninstallFiles.clear();
    run.folders.clear();
    run.deletedFiles = HashTable<String, bool>(static_cast<int32_t>(fileList.size()));
    // Uninstall.DAT is as writable as its folder: a record acts only when it names what the
    // installation's own records can reach. The file list is the file's first section, so the
    // index is also the line.
    const auto refuse = [&run](int64_t index, PathRefusal why, const String& line) {
        run.errorLog.appendFormat("Refused line %d of %s (%s): %s\r\n", static_cast<int>(index + 1),
                                  kUninstallDataFileName, pathRefusalText(why), line.c_str());
    };
    // The folder of a shortcut outside the product's folders (one of the script's extra folders)
    // is removed when it is empty, without a walk up from it.
    std::vector<String> shortcutFolders;
    // A pass of its own over the list, because a folder record may come before the shortcut that
    // justifies it. An accepted file that no root holds can only be a shortcut.
    for (const String& line : fileList) {
        String file = line;
        if (!line.empty() && line[0] != '~' && line[0] != '!' &&
            confineFileRecord(file, run.roots) == PathRefusal::None && !run.roots.holderOf(file))
            shortcutFolders.push_back(directoryPart(file));
    }
    run.shortcutFolders.clear();
    const int64_t count = static_cast<int64_t>(fileList.size());
    for (int64_t k = 0; k < count; ++k) {
        const String& line = fileList[static_cast<size_t>(k)];
        if (line.empty()) continue;
        if (line[0] == '~') {
            String folder = line.substr(1);
            const PathRefusal why = confineFolderRecord(folder, run.roots);
            // Only OutsideRoots can be excused by a shortcut; a malformed folder path is refused
            // even when a shortcut's folder resembles it.
            const bool ofShortcut =
                why == PathRefusal::OutsideRoots &&
                std::any_of(shortcutFolders.begin(), shortcutFolders.end(),
                            [&folder](const String& f) { return f.compareNoCase(folder.c_str()) == 0; });
            if (ofShortcut)
                run.shortcutFolders.push_back(folder);
            else if (why != PathRefusal::None)
                refuse(k, why, line);
            else
                run.folders.push_back(folder);
            continue;
        }
        if (line[0] == '!') {
            const String key = line.substr(1);
            if (const PathRefusal why = confineClassKey(key, associations); why != PathRefusal::None)
                refuse(k, why, line);
            else
                RegistryKey::deleteKeyPath(ClassesRoot, key.c_str());
            continue;
        }
        // The check normalises its argument in place, so it gets a copy and a refusal can still
        // quote the line as it was stored.
        String file = line;
        if (const PathRefusal why = confineFileRecord(file, run.roots); why != PathRefusal::None) {
            refuse(k, why, line);
            continue;
        }
        setStatusText(run.session, file);
        setProgress(run.session, listedFileProgress(k, count));
        // A file that is already gone is no failure: it is not logged, not kept for a later run
        // and not entered in deletedFiles.
        if (!fileExists(file)) continue;
        if (deleteFile(file, DeleteNow)) {
            // toLower changes the string it is called on, hence the copy.
            String lower = file;
            run.deletedFiles.set(lower.toLower(), true);
        } else {
            run.errorLog.appendFormat(
                "%s %s\r\n", LanguageString(run.session, StringId::CouldNotDelete).c_str(), file.c_str());
            // Goes into the rewritten Uninstall.DAT, so that the next run tries this file again.
            run.uninstallFiles.add(file, UninstallFile);
        }
    }
    // Called after the loop, when deletedFiles holds each path the loop deleted.
    removePendingOperations(run.deletedFiles, nullptr);
}

void removeFolders(UninstallRun& run, std::vector<String> folders, const String& installFolder,
                   const String& uninstallFolder) {
    // A subfolder's path is longer than its parent's, so "C:\App\Data\Logs" goes before
    // "C:\App\Data", which could not come out empty otherwise. The list is a by-value parameter,
    // so sorting leaves run.folders in file order.
    sortFoldersLongestFirst(folders);
    for (const String& folder : folders) {
        setStatusText(run.session, folder);
        // Up from the folder while each one comes out empty, never up to or past one of the
        // installation's folders: the installation folder itself is left to the self-removal,
        // which runs after the program has ended.
        String current = folder;
        // With "C:\App" as root, a walk from "C:\App\Data\Logs" tries Logs, then Data, and ends at
        // "C:\App". isRoot is needed besides holderOf because one root can lie below another, as
        // an uninstall subfolder does in the installation folder.
        while (run.roots.holderOf(current) && !run.roots.isRoot(current)) {
            // Windows may have left its thumbnail cache here, and that file alone would keep the
            // folder from being empty.
            deleteFile(join(current, "thumbs.db"), DeleteNow);
            if (!removeFolder(current)) break;
            if (!cutLastComponent(current)) break;
        }
        // A folder still held by a file that could not be deleted is tried again by a later run,
        // as that file is.
        if (folderExists(folder)) run.uninstallFiles.add(folder, UninstallFolder);
    }
    for (const String& folder : run.shortcutFolders)
        if (!removeFolder(folder) && folderExists(folder)) run.uninstallFiles.add(folder, UninstallFolder);
    // The walks stop below the roots, so the caches of these two folders are deleted separately.
    deleteFile(join(installFolder, "thumbs.db"), DeleteNow);
    deleteFile(join(uninstallFolder, "thumbs.db"), DeleteNow);
}

void removeStartMenuFolder(const String& startMenuText, DesktopOwner owner) {
    // Without a product folder the walk would start at the Programs folder itself.
    if (startMenuText.isBlank()) return;
    const String base = specialFolder(owner == DesktopOwner::AllUsers ? SpecialFolder::CommonPrograms
                                                                      : SpecialFolder::Programs);
    String path = join(base, startMenuText);
    // For "Vendor\Product" the walk removes Product, then Vendor if that is empty, and stops at
    // the Programs folder.
    for (int i = 0; i < kMaxStartMenuWalk; ++i) {
        // The walk ends below the Programs folder, which belongs to the system.
        if (samePath(path, base) || path.length() <= base.length()) break;
        // The first folder that cannot be removed, such as one holding another product's
        // shortcuts, ends the walk.
        if (!removeFolder(path)) break;
        if (!cutLastComponent(path)) break;
    }
}

void removeProductRegistry(UninstallRun& run, const String& registryText) {
    if (registryText.empty()) return;
    for (uint32_t root : {LocalMachine, CurrentUser}) {
        // A fresh copy for each root, as the walk shortens it.
        String key = registryText;
        // The product's own key goes whatever it contains. Its parents go only if empty: after
        // "Vendor\Product" comes "Vendor", and there the walk ends, because no backslash is left
        // to cut at and "Software" itself is not tried.
        int result = RegistryKey::deleteKeyPath(root, ("Software\\" + key).c_str());
        // The count starts at 1 for the deletion above, so one root sees at most 20 attempts.
        for (int deletions = 1; result == RegistryKey::Deleted && deletions < kMaxRegistryWalk; ++deletions) {
            if (!registryParentPath(key)) break;
            result = RegistryKey::deleteKeyPath(root, ("Software\\" + key).c_str(),
                                                RegistryKey::DeleteOnlyIfEmpty);
        }
    }
    run.productKey.deleteValue("ProductRegistry");
}

void removeFirewallRules(const Session& session, const std::vector<String>& lines) {
    platform::Firewall firewall;
    // Without a connection the phase ends silently; nothing is added to the error log.
    if (firewall.connect() != platform::FirewallOk) return;
    // What has no exception is left alone; the codes of failures are not used here.
    for (const String& line : lines) {
        const std::optional<FirewallRule> rule = parseFirewallLine(line);
        if (!rule) continue;
        if (rule->isPort) {
            if (rule->tcp) firewall.closePort(rule->port, platform::FirewallProtocol::Tcp);
            if (rule->udp) firewall.closePort(rule->port, platform::FirewallProtocol::Udp);
            continue;
        }
        String program = rule->program;
        // The stored program may contain installer variables, so the session's installation folder
        // and other variables must be set before this phase.
        ExpandVariables(session, program);
        firewall.removeProgram(program);
    }
    firewall.disconnect();
}

void removeInstallTree(const String& installFolder) {
    if (!installTreeRemovable(installFolder, specialFolder(SpecialFolder::ProgramFiles),
                              platform::windowsDirectory()))
        return;
    // The result is not used, so a file that resists deletion here does not turn the run into a
    // failed one.
    deleteFolderTree(installFolder, [](const String& file) { return deleteFile(file, DeleteNow); });
}

}  // namespace halvorn
