// The notice to the product's web address after an installation or a removal: one GET on a
// thread of its own, which the exit routine waits for no longer than the request's time limit.
#pragma once

#include "core/string.h"

namespace halvorn {

struct Session;

enum class NotificationStart { NoAddress, NotWebAddress, Started, NotStarted };

// Requests `url` with every "%version%" replaced by the escaped `version`. An empty address does
// nothing; one that is not http or https is not requested. Never waits and never fails the run.
NotificationStart notifyUrl(Session& session, const String& url, const String& version);

}  // namespace halvorn
