// The system's internet library, bound at run time: the one internet handle of the process and a
// plain GET of an address whose answer is read into memory or ignored.
#pragma once

#include <cstdint>

#include "core/string.h"

namespace halvorn::platform {

enum class InternetBinding { Failed, Ready, ReadyWithDialing, AlreadyBound };

// Loads the internet library from the system folder and opens the process's internet handle with
// the system's proxy settings and `agentName`. Made once; later calls say AlreadyBound.
InternetBinding bindInternet(const char* agentName);

// GETs `url` with `options` (FetchOptions of core/notification_rules.h): true when the request
// was made and, unless only requested, its answer read within `timeLimitMs`. On failure the
// thread's last error says why (87 no address, 1229 not bound, 1157 no request function).
bool fetchUrl(const String& url, String& answer, uint32_t options, uint32_t timeLimitMs,
              const String& extraHeaders);

}  // namespace halvorn::platform
