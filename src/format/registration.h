// What an installation leaves in the registry for its uninstaller and for other products: where
// the product's entry in the system's list of installed programs lives, the system's shared-file
// counts, the "SharedFiles" text that names the shared files this product counted, the backups of
// the association defaults it replaced and the value that keeps the installation folder. The
// installer writes it and the uninstaller reads it through these definitions.
//
//   "SharedFiles"  entries separated by ";", each a path in double quotes (a quote inside is
//                  doubled) with at most one marker as its last character inside the quotes:
//                  "^" a self-registering component, 0xA9 a type library, a blank a file that is
//                  counted but never deleted; no marker for a plain shared file
#pragma once

#include <cstdint>
#include <vector>

#include "core/string.h"

namespace halvorn {

constexpr const char* kUninstallKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const char* kSharedDllsKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
// The fonts key below HKEY_LOCAL_MACHINE: display name -> file name in the fonts folder.
constexpr const char* kFontsKeyNt = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
constexpr const char* kFontsKey9x = "Software\\Microsoft\\Windows\\CurrentVersion\\Fonts";

// "InstallDirCreated" (a number in the product's Uninstall key): 1 when the installation made
// the installation folder. Only then does RemoveInstallDirTree delete the whole tree; a key
// without the value (an older installation) keeps the folder and removes what was listed.
constexpr const char* kInstallDirCreatedValue = "InstallDirCreated";
constexpr int32_t kInstallDirCreatedByInstallation = 1;

constexpr char kSelfRegisteringMark = '^';
constexpr char kKeptMark = ' ';
constexpr char kTypeLibraryMark = static_cast<char>(0xA9);

// One entry of "SharedFiles": its path and the marker behind it.
struct SharedFileEntry {
    String path;
    bool selfRegistering = false;  // "^": DllUnregisterServer before deletion
    bool kept = false;             // " ": counted, never deleted
    bool typeLibrary = false;      // 0xA9: unregistered before deletion
};

// Takes the entry at the start of `text` (and one ";" after it). False when the text does not
// start with a quoted entry (`text` stays as it is), or when the entry's path is empty once the
// marker is gone (that entry is taken away): a damaged text names no file it cannot name whole.
bool takeSharedFileEntry(String& text, SharedFileEntry& out);
// Every entry up to the first that cannot be taken.
std::vector<SharedFileEntry> parseSharedFiles(String text);
// The paths (the count value names) of the entries taken from the start of `text`; `text` keeps
// what was not taken.
std::vector<String> takeSharedFileNames(String& text);
// The value name of an entry: a trailing "^", then a trailing blank, then a trailing 0xA9
// removed, each at most once.
String withoutSharedFileMarker(String entry);
// Appends one entry (path and marker) in double quotes, after a ";" when the text is not empty.
void appendSharedFilesEntry(String& text, const String& entry);

// "ProductFonts": per font the display name and the file name, each in double quotes (a quote
// inside doubled) and followed by one blank, in installation order.
void appendProductFont(String& text, const String& displayName, const String& fileName);

// The value beside a replaced association default that keeps the earlier one: the product's name
// and " Backup", without backslashes, carriage returns, line feeds and tabs.
String associationBackupName(const String& productName);

// InstallDirValue in the whole-path form the registry's path reads and writes take,
// "\HKLM\Software\Key\Value" (root short names: HKLM HKCU HKCR HKU HKCC HKDD, any case). The
// leading backslash may be left out; an empty value name is the key's default value. "" when the
// text names no known root or no key below it: such a value is neither read nor written.
String installDirValuePath(const String& text);

}  // namespace halvorn
