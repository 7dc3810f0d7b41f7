// The text side of the installation notice sent to the product's web address: the version escape,
// the addresses that may be requested, and the request's headers, flags and answer checks.
#pragma once

#include <cstdint>

#include "core/string.h"

namespace halvorn {

// Options of a fetch (one word; the notification uses kNotificationFetch).
enum FetchOptions : uint32_t {
    FetchNoCookies = 0x1,
    FetchNoInterface = 0x2,
    FetchSecure = 0x4,
    FetchReload = 0x8,
    FetchNoCacheWrite = 0x10,
    FetchRequestOnly = 0x20,  // the answer is not read
    FetchDialIfOffline = 0x40,
    FetchNotFoundFails = 0x80,  // an answer with the "Error 404" title counts as a failure
    FetchSkipOnlineCheck = 0x100,
};
constexpr uint32_t kNotificationFetch = FetchNoInterface | FetchReload | FetchNoCacheWrite | FetchRequestOnly;
// How long the request may take; the program's exit waits for it no longer than this either.
constexpr uint32_t kNotificationTimeLimitMs = 10000;

// The version text as HTML: named references for <, >, &, " and the Latin-1 letters 160-255,
// numeric ones for the control bytes and 128-159; tab, CR and LF and the rest are kept.
String escapeVersion(const String& version);
// The address with every "%version%" (any letter case) replaced by the escaped version.
String notificationAddress(const String& url, const String& version);
// Only web addresses are requested: "http://" or "https://" in any letter case.
bool isWebAddress(const String& url);

// "Accept: */*\r\n" and the extra headers, ended by one empty line.
String requestHeaders(const String& extraHeaders);
// The system's open-request flags for the options.
uint32_t openRequestFlags(uint32_t options);
// True for an answer holding "<title>Error 404</title>" in any letter case.
bool isNotFoundAnswer(const String& answer);
// Milliseconds from `start` to `now` on the system's tick counter, across its wrap-around.
inline uint32_t ticksSince(uint32_t start, uint32_t now) {
    return now - start;
}

}  // namespace halvorn
