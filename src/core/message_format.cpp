/*
 * Copies a message while replacing its conversions with ready-made texts, in order. One index
 * walks the format; a second runs ahead from a percent sign over flags, width and length letters,
 * and only a conversion letter with an argument left consumes them. Inserted arguments are not
 * scanned again.
 */
#include "core/message_format.h"

#include <cstring>
#include <vector>

namespace halvorn {

String fillMessage(const String& format, std::initializer_list<String> args) {
    const std::vector<String> values(args);
    size_t next = 0;
    String out;
    const char* s = format.c_str();
    const int32_t n = format.length();
    int32_t i = 0;
    while (i < n) {
        if (s[i] != '%') {
            out.append(s + i, 1);
            ++i;
            continue;
        }
        if (i + 1 < n && s[i + 1] == '%') {
            out.append("%");
            i += 2;
            continue;
        }
        int32_t j = i + 1;
        while (j < n && std::strchr("-+ #0", s[j])) ++j;
        while (j < n && ((s[j] >= '0' && s[j] <= '9') || s[j] == '.')) ++j;
        while (j < n && std::strchr("hlLqjzt", s[j])) ++j;
        if (j < n && std::strchr("sdiucxXfgeEGp", s[j]) && next < values.size()) {
            out.append(values[next++]);
            i = j + 1;
        } else {
            // Only the percent sign is copied; the loop then takes the characters after it as
            // plain text.
            out.append("%");
            ++i;
        }
    }
    return out;
}

}  // namespace halvorn
