// Closing the product's windows through the session's list of top-level windows.
#include "operations/product_windows.h"

#include "platform/top_windows.h"

namespace halvorn {

void closeProductWindows(const std::vector<AutoCloseEntry>& entries, WindowCloseTime when) {
    if (entries.empty()) return;
    for (const platform::TopWindow& window : platform::topLevelWindows())
        if (matchingWindowEntry(entries, when, window.className, window.title) >= 0)
            platform::bringToFrontAndClose(window.handle);
}

}  // namespace halvorn
