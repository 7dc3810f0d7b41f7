/*
 * Prepares the text and flags of a web request and judges its answer. The version is escaped byte
 * by byte first and then put into the address in place of its marker, so the rest of the address
 * stays as given. Headers, flags, the scheme check and the answer check are separate functions
 * that share no changing state, so callers may use them in any order.
 */
#include "core/notification_rules.h"

namespace halvorn {
namespace {

// The names HTML gives the Latin-1 characters 160 to 255, in order.
constexpr const char* kLatin1Names[96] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
    "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
    "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12",
    "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
    "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde",
    "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
    "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
    "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
    "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

const char* referenceName(uint8_t byte) {
    switch (byte) {
        case '<':
            return "lt";
        case '>':
            return "gt";
        case '&':
            return "amp";
        case '"':
            return "quot";
        default:
            // The Latin-1 names start at byte 160, so 233 reads index 73 and gives "eacute"; null
            // tells the caller that the byte has no name.
            return byte >= 160 ? kLatin1Names[byte - 160] : nullptr;
    }
}

}  // namespace

String escapeVersion(const String& version) {
    String escaped;
    for (int32_t i = 0; i < version.length(); ++i) {
        // Plain char may be signed; without the cast, bytes from 128 up could turn negative and
        // miss the range tests.
        const auto byte = static_cast<uint8_t>(version[i]);
        if (const char* name = referenceName(byte))
            escaped.appendFormat("&%s;", name);
        else if ((byte >= 32 && byte <= 127) || byte == '\t' || byte == '\r' || byte == '\n')
            escaped.appendChar(static_cast<char>(byte));
        else
            escaped.appendFormat("&#%d;", byte);
    }
    return escaped;
}

String notificationAddress(const String& url, const String& version) {
    String address = url;
    address.replaceText("%version%", escapeVersion(version).c_str(), String::TextNoCase);
    return address;
}

bool isWebAddress(const String& url) {
    return url.startsWithNoCase("http://") || url.startsWithNoCase("https://");
}

// Appends a break until two stand at the end: the bare Accept line has one and gets one more,
// while extra headers without a final break get two.
String requestHeaders(const String& extraHeaders) {
    String headers("Accept: */*\r\n");
    headers.append(extraHeaders);
    // Line breaks count alike whether CR LF or a lone one; two of them end the headers.
    const auto breaksAtEnd = [&headers] {
        int count = 0;
        int32_t i = headers.length();
        while (i > 0 && count < 2) {
            if (headers[i - 1] == '\n') {
                --i;
                // A CR before this LF belongs to the same break and must not count twice.
                if (i > 0 && headers[i - 1] == '\r') --i;
            } else if (headers[i - 1] == '\r') {
                --i;
            } else {
                break;
            }
            ++count;
        }
        return count;
    };
    while (breaksAtEnd() < 2) headers.append("\r\n");
    return headers;
}

uint32_t openRequestFlags(uint32_t options) {
    // FetchRequestOnly and the other options not tested here add no flag; kNotificationFetch gives
    // 0x84000A00.
    uint32_t flags = 0x800;  // always resynchronize
    if (options & FetchNoCacheWrite) flags |= 0x4000000;
    if (options & FetchReload) flags |= 0x80000000;
    if (options & FetchNoCookies) flags |= 0x80000;
    if (options & FetchNoInterface) flags |= 0x200;
    if (options & FetchSecure) flags |= 0x800000;
    return flags;
}

bool isNotFoundAnswer(const String& answer) {
    return answer.findText("<title>Error 404</title>", 0, String::TextNoCase) >= 0;
}

}  // namespace halvorn
