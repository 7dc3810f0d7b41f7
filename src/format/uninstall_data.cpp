// Uninstall.DAT as text: the file list of a run, the writer's layout and the tolerant reader.
#include "format/uninstall_data.h"

#include <climits>
#include <string_view>

namespace halvorn {
namespace {

constexpr int32_t kRecordedBuckets = 40;
constexpr int kFirstMessageNumber = 1;
constexpr int kLastMessageNumber = 1000;
constexpr const char* kAssociationSeparator = "~!~";

enum class Section { FileList, Strings, AutoClose, Associations, Firewall };

// One line of the file: where its text starts and ends and where the next line starts. A line
// ends at CR or LF; CR LF and LF CR count as one break.
struct Line {
    int32_t start = 0;
    int32_t end = 0;
    int32_t next = 0;
};

Line lineAt(const String& text, int32_t start) {
    Line line;
    line.start = start;
    line.end = start;
    const int32_t length = text.length();
    while (line.end < length && text[line.end] != '\r' && text[line.end] != '\n') ++line.end;
    line.next = line.end;
    if (line.next < length) {
        const char first = text[line.next++];
        const char pair = first == '\r' ? '\n' : '\r';
        if (line.next < length && text[line.next] == pair) ++line.next;
    }
    return line;
}

bool startsWith(const String& text, const Line& line, const char* prefix) {
    const std::string_view raw =
        text.view().substr(static_cast<size_t>(line.start), static_cast<size_t>(line.end - line.start));
    return raw.starts_with(prefix);
}

// A message text ends before a line that would start an entry or a section of its own.
// "[Strings]" is not among them: the format has always let it stand inside a text.
bool endsMessageText(const String& text, const Line& line) {
    return startsWith(text, line, "~") || startsWith(text, line, "[AutoClose]") ||
           startsWith(text, line, "[Associations]") || startsWith(text, line, "[Firewall]");
}

// The trimmed text of a line. In "[AutoClose]" a leading tab stands for an empty class name, so
// the trimming at the start stops at a tab there.
String trimmedLine(const String& text, const Line& line, Section section) {
    int32_t start = line.start;
    int32_t end = line.end;
    while (start < end && isAsciiSpace(text[start]) &&
           !(section == Section::AutoClose && text[start] == '\t'))
        ++start;
    while (end > start && isAsciiSpace(text[end - 1])) --end;
    return text.substr(start, end - start);
}

bool sectionHeader(const String& line, Section& section) {
    if (line == "[Strings]")
        section = Section::Strings;
    else if (line == "[AutoClose]")
        section = Section::AutoClose;
    else if (line == "[Associations]")
        section = Section::Associations;
    else if (line == "[Firewall]")
        section = Section::Firewall;
    else
        return false;
    return true;
}

// The number after "~" the way the C library reads one (blanks, a sign, digits); saturated, so
// that a long run of digits lands outside the accepted range instead of wrapping into it.
int messageNumber(const String& line) {
    int32_t i = 1;
    while (line[i] == ' ' || line[i] == '\t') ++i;
    bool negative = false;
    if (line[i] == '+' || line[i] == '-') negative = line[i++] == '-';
    int64_t value = 0;
    for (; line[i] >= '0' && line[i] <= '9'; ++i) {
        value = value * 10 + (line[i] - '0');
        if (value > INT_MAX) value = INT_MAX;
    }
    return static_cast<int>(negative ? -value : value);
}

void readAssociation(const String& line, UninstallDataContents& out) {
    const int32_t first = line.findText(kAssociationSeparator);
    if (first < 0) return;
    const String rest = line.substr(first + 3);
    const int32_t second = rest.findText(kAssociationSeparator);
    FileAssociation record;
    record.extension = line.substr(0, first);
    record.fileType = second < 0 ? rest : rest.substr(0, second);
    record.verb = second < 0 ? String() : rest.substr(second + 3);
    if (record.extension.isBlank() || record.fileType.isBlank() || record.verb.isBlank()) return;
    out.associations.push_back(std::move(record));
}

void readWindow(const String& line, UninstallDataContents& out) {
    AutoCloseEntry entry;
    entry.when = 0x2;
    const int32_t tab = line.find('\t');
    if (tab < 0) {
        entry.className = line;
    } else {
        entry.className = line.substr(0, tab);
        const int32_t second = line.find('\t', tab + 1);
        entry.title = line.substr(tab + 1, second < 0 ? String::kToEnd : second - tab - 1);
    }
    // An entry with neither a class name nor a title matches no window. Such lines are mostly the
    // empty lines that separate the sections; kept, they would be written again as entries.
    if (entry.className.empty() && entry.title.empty()) return;
    out.windows.push_back(std::move(entry));
}

}  // namespace

UninstallFileList::UninstallFileList() {
    clear();
}

bool UninstallFileList::add(const String& path, int kind) {
    if (path.length() <= 3) return false;
    if (kind != UninstallFile) {
        String key = path;
        key.toUpper();
        if (recorded_.contains(key)) return false;
        recorded_.set(key, true);
        text_.appendChar(kind == UninstallFolder ? '~' : '!');
    }
    text_.append(path).append("\r\n");
    return true;
}

void UninstallFileList::clear() {
    text_.clear();
    recorded_ = HashTable<String, bool>();
    recorded_.rehash(kRecordedBuckets);
}

String associationLine(const String& extension, const String& fileType, const String& verb) {
    return extension + kAssociationSeparator + fileType + kAssociationSeparator + verb + "\r\n";
}

String buildUninstallDataText(const String& fileListText, const std::function<String(int)>& languageString,
                              const std::vector<AutoCloseEntry>& windows, const String& associationText,
                              const String& firewallText) {
    String text = fileListText;
    text.append("\r\n\r\n[Strings]\r\n");
    // Appended piece by piece: a formatted text is cut at 64 KB, a message need not be.
    for (int id : kUninstallMessageIds)
        text.appendFormat("~%d\r\n", id).append(languageString(id)).append("\r\n");
    if (!windows.empty()) {
        text.append("\r\n\r\n[AutoClose]\r\n");
        for (const AutoCloseEntry& entry : windows)
            text.append(entry.className).appendChar('\t').append(entry.title).append("\r\n");
    }
    if (!associationText.empty()) text.append("\r\n\r\n[Associations]\r\n").append(associationText);
    if (!firewallText.empty()) text.append("\r\n\r\n[Firewall]\r\n").append(firewallText);
    return text;
}

UninstallDataContents parseUninstallData(const String& text) {
    UninstallDataContents out;
    Section section = Section::FileList;
    int32_t position = 0;
    while (position < text.length()) {
        const Line line = lineAt(text, position);
        position = line.next;
        const String trimmed = trimmedLine(text, line, section);
        if (sectionHeader(trimmed, section)) continue;
        switch (section) {
            case Section::FileList:
                out.fileList.push_back(trimmed);
                break;
            case Section::Strings: {
                if (!trimmed.startsWith("~")) break;
                const int id = messageNumber(trimmed);
                if (id < kFirstMessageNumber || id > kLastMessageNumber) break;
                // The text runs over the following lines as they stand, up to the line that ends it.
                const int32_t textStart = position;
                while (position < text.length()) {
                    const Line next = lineAt(text, position);
                    if (endsMessageText(text, next)) break;
                    position = next.next;
                }
                String message = text.substr(textStart, position - textStart);
                message.trimRight();
                out.strings.emplace_back(id, std::move(message));
                break;
            }
            case Section::AutoClose:
                readWindow(trimmed, out);
                break;
            case Section::Associations:
                readAssociation(trimmed, out);
                break;
            case Section::Firewall:
                out.firewallLines.push_back(trimmed);
                break;
        }
    }
    return out;
}

}  // namespace halvorn
