// The uninstaller's pure decisions: quoted lists, walks, counts, firewall lines and window matches.
#include "uninstall/removal_rules.h"

#include <algorithm>

#include "core/path.h"

namespace halvorn {
namespace {

// Makes the uninstaller's decisions from plain values, without touching files or the registry, so
// the phases can act on the results. Parsers stop or return nothing at the first malformed part,
// and the two path walks shorten their argument by one component per call until they return false,
// which is what ends the callers' loops.
void trimLeadingBlanks(String& text) {
    int32_t n = 0;
    while (n < text.length() && isAsciiSpace(text[n])) ++n;
    text.removeFirst(n);
}

bool sameIgnoringOneTrailingBackslash(String a, String b) {
    a.removeTrailing('\\');
    b.removeTrailing('\\');
    return a.compareNoCase(b.c_str()) == 0;
}

}  // namespace

std::vector<ProductFont> parseProductFonts(String text) {
    std::vector<ProductFont> fonts;
    while (!text.empty()) {
        trimLeadingBlanks(text);
        ProductFont font;
        // An incomplete pair ends the list: of "A" "a.ttf" "B" only font A is returned.
        font.name = text.takeQuotedAtom('"', 0);
        if (font.name.empty()) break;
        trimLeadingBlanks(text);
        font.file = text.takeQuotedAtom('"', 0);
        if (font.file.empty()) break;
        fonts.push_back(std::move(font));
    }
    return fonts;
}

SharedCountChange lowerSharedCount(int64_t count) {
    SharedCountChange change;
    if (count <= 0) {
        // A count that is already used up is not written again; the file is released.
        change.release = true;
        return change;
    }
    // The minimum is taken in 64 bits, before the cast, so a huge stored count cannot wrap to a
    // negative one.
    change.newCount = static_cast<int32_t>(std::min<int64_t>(count - 1, INT32_MAX));
    change.action = change.newCount > 0 ? SharedCountChange::Write : SharedCountChange::DeleteValue;
    change.release = change.newCount == 0;
    return change;
}

void sortFoldersLongestFirst(std::vector<String>& folders) {
    // Stable, so folders of equal length keep the order of the file.
    std::stable_sort(folders.begin(), folders.end(),
                     [](const String& a, const String& b) { return a.length() > b.length(); });
}

bool cutLastComponent(String& path) {
    String parent = path;
    parent.removeTrailing('\\');
    const int32_t slash = parent.findLast('\\');
    if (slash < 0) return false;
    // "C:\App" becomes "C:\" rather than "C:", which would mean the current folder of that drive.
    // A further call finds no backslash once the trailing one is cut, and returns false.
    const bool driveRoot = slash == 2 && parent[1] == ':';
    parent.truncateAt(driveRoot ? slash + 1 : slash);
    path = parent;
    return true;
}

bool registryParentPath(String& keyPath) {
    String parent = keyPath;
    parent.removeTrailing('\\');
    const int32_t slash = parent.findLast('\\');
    if (slash < 0) return false;
    parent.truncateAt(slash);
    keyPath = parent;
    return true;
}

String driveRootOf(const String& path) {
    const char letter = asciiUpper(path[0]);
    if (letter < 'A' || letter > 'Z' || path[1] != ':') return String();
    return path.substr(0, 2) + "\\";
}

String uninstallFolderOf(const String& installFolder, const String& uninstallSubdir) {
    return join(installFolder, uninstallSubdir);
}

bool installTreeRemovable(const String& installFolder, const String& programFiles,
                          const String& windowsFolder) {
    return !sameIgnoringOneTrailingBackslash(installFolder, programFiles) &&
           !sameIgnoringOneTrailingBackslash(installFolder, windowsFolder);
}

int listedFileProgress(int64_t index, int64_t count) {
    if (count <= 0) return 11;
    // Of 200 files, index 0 gives 11, index 100 gives 52 and index 199 gives 92; the driver sets
    // 93 itself after the list.
    return 11 + static_cast<int>(82 * index / count);
}

std::optional<FirewallRule> parseFirewallLine(const String& line) {
    const std::vector<String> fields = line.split(";");
    if (fields.size() != 4) return std::nullopt;
    FirewallRule rule;
    // A first field of digits alone makes it a port line; anything else is taken as a program.
    rule.isPort = fields[0].isDigits();
    if (rule.isPort) {
        rule.port = fields[0].toInt();
        const int32_t protocols = fields[2].toInt(String::ParseSkipLeadingSpace);
        // Bit 0 stands for TCP and bit 1 for UDP, so 1 closes TCP, 2 closes UDP and 3 closes both.
        rule.tcp = (protocols & 1) != 0;
        rule.udp = (protocols & 2) != 0;
    } else {
        rule.program = fields[0];
    }
    return rule;
}

}  // namespace halvorn
