// Reading the script's firewall text.
#include "install/firewall_rules.h"

namespace halvorn {

std::vector<String> firewallLines(const String& text) {
    std::vector<String> lines;
    String line;
    for (int32_t i = 0; i < text.length(); ++i) {
        const char c = text[i];
        line.appendChar(c);
        if (c != '\r' && c != '\n') continue;
        // The pair is the opposite character, so two equal breaks end two lines: "a\r\n\r\nb"
        // gives "a\r\n", "\r\n" and "b", while "\n\n" gives two lines of "\n".
        const char pair = c == '\r' ? '\n' : '\r';
        if (i + 1 < text.length() && text[i + 1] == pair) line.appendChar(text[++i]);
        lines.push_back(line);
        line.clear();
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::optional<FirewallException> parseFirewallException(const String& line) {
    // Empty fields count, so "80;Web;3;" with a CR LF after it has four, the last holding just the
    // line break; it becomes port 80 for TCP and UDP, not kept.
    const std::vector<String> fields = line.split(";", String::SplitKeepEmpty);
    // split() gives nothing at all for an empty text; that is one (empty) field.
    if (fields.size() != 4) return std::nullopt;
    FirewallException e;
    e.isPort = fields[0].isDigits();
    if (e.isPort) {
        e.port = fields[0].toInt();
        const int32_t protocols = fields[2].toInt(String::ParseSkipLeadingSpace);
        e.tcp = (protocols & 0x1) != 0;
        e.udp = (protocols & 0x2) != 0;
    } else {
        e.program = fields[0];
    }
    e.name = fields[1];
    // A "1" anywhere in the field is enough, whatever line break follows it.
    e.keep = fields[3].find('1') >= 0;
    return e;
}

}  // namespace halvorn
