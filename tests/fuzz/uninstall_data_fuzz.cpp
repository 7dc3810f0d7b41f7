// Fuzz target: any bytes read as Uninstall.DAT give records within the format's bounds, and what
// was read, written again with the writer, reads back the same.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

#include "format/uninstall_data.h"

namespace {

using halvorn::String;
using halvorn::UninstallDataContents;

void require(bool condition) {
    if (!condition) std::abort();
}

bool hasLineBreak(const String& text) {
    return text.findAny("\r\n") >= 0;
}

bool isHeaderText(const String& line) {
    return line == "[Strings]" || line == "[AutoClose]" || line == "[Associations]" || line == "[Firewall]";
}

bool isHeader(String line) {
    return isHeaderText(line.trim());
}

void checkBounds(const UninstallDataContents& c) {
    for (const String& line : c.fileList) require(!hasLineBreak(line) && !isHeader(line));
    for (const auto& [id, text] : c.strings) {
        require(id >= 1 && id <= 1000);
        require(text.empty() || !halvorn::isAsciiSpace(text[text.length() - 1]));
    }
    for (const halvorn::AutoCloseEntry& w : c.windows) {
        require(w.when == 0x2 && (!w.className.empty() || !w.title.empty()));
        require(w.className.find('\t') < 0 && w.title.find('\t') < 0);
        require(!hasLineBreak(w.className) && !hasLineBreak(w.title));
    }
    for (const halvorn::FileAssociation& a : c.associations) {
        require(!a.extension.isBlank() && !a.fileType.isBlank() && !a.verb.isBlank());
        require(a.extension.findText("~!~") < 0 && a.fileType.findText("~!~") < 0);
    }
    for (const String& line : c.firewallLines) require(!hasLineBreak(line) && !isHeader(line));
}

// Writes what was read with the writer and reads it again. The writer puts out the fixed message
// table only, each number with the last text read for it.
void checkRewrite(const UninstallDataContents& first) {
    String fileList;
    for (const String& line : first.fileList) fileList.append(line).append("\r\n");
    std::map<int, String> messages;
    for (const auto& [id, text] : first.strings) messages[id] = text;
    auto message = [&messages](int id) {
        auto found = messages.find(id);
        return found == messages.end() ? String() : found->second;
    };
    String associations;
    for (const halvorn::FileAssociation& a : first.associations)
        associations.append(a.extension)
            .append("~!~")
            .append(a.fileType)
            .append("~!~")
            .append(a.verb)
            .append("\r\n");
    String firewall;
    for (const String& line : first.firewallLines) firewall.append(line).append("\r\n");

    const UninstallDataContents second = halvorn::parseUninstallData(
        halvorn::buildUninstallDataText(fileList, message, first.windows, associations, firewall));

    // The two blank lines before "[Strings]" join the file list.
    require(second.fileList.size() == first.fileList.size() + 2);
    for (size_t i = 0; i < first.fileList.size(); ++i) require(second.fileList[i] == first.fileList[i]);
    require(second.fileList[first.fileList.size()].empty() && second.fileList.back().empty());

    // A window is one line, class name and title; a title cut at a second tab may end in blanks
    // that its written line loses, and a blank line stands for no window. A window whose line is a
    // section header (a class name such as "[Firewall]" without a title) switches the section for
    // everything after it: the format has no escape for it, so the comparison ends there.
    std::vector<String> expected, actual;
    bool headerWritten = false;
    for (const halvorn::AutoCloseEntry& w : first.windows) {
        String line = w.className + "\t" + w.title;
        line.trimRight();
        // The reader keeps a leading tab here (an empty class name), so only the whole line counts.
        if (isHeaderText(line)) {
            headerWritten = true;
            break;
        }
        if (!line.empty()) expected.push_back(line);
    }
    for (const halvorn::AutoCloseEntry& w : second.windows) {
        String line = w.className + "\t" + w.title;
        actual.push_back(line.trimRight());
    }
    // The messages stand before the windows, whatever follows them.
    constexpr size_t kMessages =
        sizeof halvorn::kUninstallMessageIds / sizeof halvorn::kUninstallMessageIds[0];
    require(second.strings.size() >= kMessages);
    for (size_t i = 0; i < kMessages; ++i) {
        require(second.strings[i].first == halvorn::kUninstallMessageIds[i]);
        require(second.strings[i].second == message(halvorn::kUninstallMessageIds[i]));
    }
    if (headerWritten) {
        require(actual.size() >= expected.size() &&
                std::equal(expected.begin(), expected.end(), actual.begin()));
        return;
    }
    require(second.strings.size() == kMessages);
    require(actual == expected);
    require(second.associations == first.associations);
    require(second.firewallLines == first.firewallLines);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const String text(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
    const UninstallDataContents contents = halvorn::parseUninstallData(text);
    checkBounds(contents);
    checkRewrite(contents);
    return 0;
}
