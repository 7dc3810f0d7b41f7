// Pending renames as pairs, wininit.ini's "[rename]" lines and the self-removal batch.
#include "operations/pending_operations_rules.h"

#include "core/path.h"

namespace halvorn {
namespace {

// A path inside a batch line: the interpreter reads "%" as the start of a variable even inside
// quotes, so a literal one is doubled.
String batchPath(const String& path) {
    String out = path;
    out.replaceText("%", "%%");
    return out;
}

String lowerPendingPath(const String& item) {
    String path = pendingRenamePath(item);
    path.toLower();
    return path;
}

}  // namespace

std::vector<String> splitPendingRenames(const String& raw) {
    std::vector<String> items;
    int32_t start = 0;
    while (start < raw.length()) {
        int32_t end = raw.find('\0', start);
        if (end < 0) end = raw.length();
        items.push_back(raw.substr(start, end - start));
        start = end + 1;
    }
    // The closing zero of the list reads as one empty item after the last one.
    const int32_t n = raw.length();
    if (n >= 2 && raw[n - 1] == '\0' && raw[n - 2] == '\0') items.pop_back();
    return items;
}

String pendingRenamePath(const String& item) {
    const int32_t start = item.findNotAny("\\?!");
    return start < 0 ? String() : item.substr(start);
}

PendingCleanup cleanPendingRenames(std::vector<String> items, const HashTable<String, bool>& paths,
                                   String* log) {
    PendingCleanup out;
    if (log) log->append("\r\n");
    if (items.size() % 2 != 0) items.emplace_back();
    for (size_t i = 0; i + 1 < items.size(); i += 2) {
        const String& source = items[i];
        const String& target = items[i + 1];
        bool withdraw = false;
        if (target.empty()) {
            const String path = lowerPendingPath(source);
            withdraw = path.empty() || paths.contains(path);
            if (log)
                log->appendFormat(withdraw ? "File \"%s\" was removed from the list of pending deletions.\r\n"
                                           : "Ignoring delayed deletion: %s\r\n",
                                  path.c_str());
        } else {
            const String path = lowerPendingPath(target);
            withdraw = paths.contains(path);
            if (log)
                log->appendFormat(withdraw ? "File \"%s\" was removed from the list of pending moves.\r\n"
                                           : "Ignoring delayed move: %s\r\n",
                                  path.c_str());
            if (withdraw) out.sourcesToDrop.push_back(pendingRenamePath(source));
        }
        if (withdraw) {
            ++out.removedPairs;
        } else {
            out.remaining.push_back(source);
            out.remaining.push_back(target);
        }
    }
    return out;
}

String withRenameLine(const String& iniText, const String& target, const String& source) {
    String text = iniText;
    const int32_t section = text.findText("[rename]", 0, String::TextNoCase);
    if (section < 0) {
        if (text.empty() || (!text.endsWith("\r") && !text.endsWith("\n"))) text.append("\r\n");
        text.append("[rename]\r\n").append(target).appendChar('=').append(source);
    } else {
        const String line = String("\r\n") + target + "=" + source;
        text.insert(section + 8, line.data(), line.length());
    }
    return text;
}

String selfRemovalBatchText(const String& programPath, const String& installFolder,
                            const String& uninstallSubdir, const String& batchFile) {
    const String program = batchPath(programPath);
    String text;
    // A read-only program is made writable first; one held by another process (a scanner) is
    // tried again about once a second, and left after about a minute rather than spinning on.
    text.append("set hs_tries=0\r\n:Repeat\r\n");
    text.append("attrib -r \"").append(program).append("\"\r\n");
    text.append("del \"").append(program).append("\"\r\n");
    text.append("if not exist \"").append(program).append("\" goto Removed\r\n");
    text.appendFormat("set /a hs_tries=hs_tries+1\r\nif %%hs_tries%% GEQ %d goto Removed\r\n",
                      kSelfRemovalTries);
    text.append("ping -n 2 127.0.0.1 > nul\r\ngoto Repeat\r\n:Removed\r\n");
    if (!uninstallSubdir.empty())
        text.append("rd \"").append(batchPath(join(installFolder, uninstallSubdir))).append("\"\r\n");
    text.append("rd \"").append(batchPath(installFolder)).append("\"\r\n");
    text.append("del \"").append(batchPath(batchFile)).append("\"\r\n");
    return text;
}

String selfRemovalCommandLine(const String& interpreter, const String& batchFile) {
    // With more than two quotes after "/c" the interpreter drops the outer pair and runs the rest
    // as it stands, so the inner quotes survive every path.
    return String("\"") + interpreter + "\" /c \"\"" + batchFile + "\"\"";
}

String selfRemovalBatchName(uint32_t seed) {
    return String::formatted("hs-unins-%08X.bat", static_cast<unsigned>(seed));
}

}  // namespace halvorn
