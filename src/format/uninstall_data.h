// Uninstall.DAT: the text file an installation leaves for its uninstaller. An unnamed first
// section lists files ("path"), folders ("~path") and class keys ("!key"), one per line; then
// "[Strings]" with the messages the uninstaller shows ("~N" and the text on the lines after it),
// and when present "[AutoClose]" (class name, tab, title), "[Associations]"
// (extension~!~type~!~verb) and "[Firewall]" (the script's rule lines). Every line ends in CR LF.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/hash_table.h"
#include "core/string.h"
#include "format/script_records.h"

namespace halvorn {

constexpr const char* kUninstallDataFileName = "Uninstall.DAT";

// The message numbers written to "[Strings]", in this order.
constexpr int kUninstallMessageIds[] = {10, 15, 20, 30, 34, 35, 39, 49, 53, 55, 56,
                                        57, 58, 59, 67, 68, 69, 70, 71, 74, 79, 80};

enum UninstallEntryKind : int { UninstallFile = 0, UninstallFolder = 1, UninstallClassKey = 2 };

// The records an installation (or a failed uninstallation) leaves for the next uninstallation.
class UninstallFileList {
public:
    UninstallFileList();
    // Appends one record. False for a path of three characters or fewer, and for a folder or
    // class key already recorded in this run (compared upper-cased); files are never merged.
    bool add(const String& path, int kind);
    // Empties the list and forgets what was recorded.
    void clear();
    const String& text() const { return text_; }

private:
    String text_;
    HashTable<String, bool> recorded_;
};

// What a reader of the file gets back. Strings are (number, text) in file order.
struct UninstallDataContents {
    std::vector<String> fileList;
    std::vector<FileAssociation> associations;  // extension, fileType and verb filled
    std::vector<String> firewallLines;
    std::vector<std::pair<int, String>> strings;
    std::vector<AutoCloseEntry> windows;  // `when` is 0x2
};

// The whole file text. `languageString` gives the text of each message number.
String buildUninstallDataText(const String& fileListText, const std::function<String(int)>& languageString,
                              const std::vector<AutoCloseEntry>& windows, const String& associationText,
                              const String& firewallText);

// One line of the "[Associations]" section: extension (with its dot), type and verb, CR LF.
String associationLine(const String& extension, const String& fileType, const String& verb);

// Reads the text of the file; malformed content is skipped, never an error.
UninstallDataContents parseUninstallData(const String& text);

}  // namespace halvorn
