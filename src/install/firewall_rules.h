// The firewall text of the script, read the way the installer applies it: one exception per line,
// four fields separated by ";" (target, name, protocol bits, options), the line break kept in the
// fourth field so that a line goes into Uninstall.DAT exactly as it stood.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/string.h"

namespace halvorn {

// A line without exactly four fields ends the installation with this damaged-installer code.
constexpr int kCodeBadFirewallLine = 90;

// The lines of the text, each with its own line break (CR, LF, CR LF or LF CR); a text that ends
// with a line break has no empty line after it.
std::vector<String> firewallLines(const String& text);

// One exception of the script.
struct FirewallException {
    // A target of decimal digits only (an empty one is port 0) is a port; anything else is the
    // path of a program, with installer variables still in it.
    bool isPort = false;
    int32_t port = 0;
    bool tcp = false;  // protocol bit 0x1
    bool udp = false;  // protocol bit 0x2
    String program;
    String name;
    // The options hold a "1": the uninstaller leaves the exception in place, so the line is not
    // recorded for it.
    bool keep = false;
};
// Nothing when the line does not hold exactly four fields (a blank line holds one).
std::optional<FirewallException> parseFirewallException(const String& line);

}  // namespace halvorn
