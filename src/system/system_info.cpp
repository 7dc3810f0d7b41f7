// System information: family, the 64-bit decision, redirection, command tokens, notifications.
#include "system/system_info.h"

#include "platform/folders.h"
#include "system/system_folders.h"

namespace halvorn {

uint32_t osFamily() {
    return osFamilyOf(platform::versionInfo());
}

bool isWow64() {
    return platform::wow64Process() == 1;
}

bool runsOn64BitWindows() {
    // A 64-bit build returns here on a compile-time constant; the WOW64 question is put to the
    // system just in the 32-bit build.
    if constexpr (platform::kIs64BitProcess) return true;
    return isWow64();
}

bool disableFsRedirection(void*& cookie) {
    return platform::disableWow64Redirection(cookie);
}

bool revertFsRedirection(void* cookie) {
    return platform::revertWow64Redirection(cookie);
}

String firstCommandToken(String& commandLine) {
    int32_t i = 0;
    const int32_t n = commandLine.length();
    while (i < n && isAsciiSpace(commandLine[i])) ++i;
    String token;
    bool quoted = false;
    for (; i < n; ++i) {
        const char c = commandLine[i];
        if (c == '"') {
            // At a closing quote that is the last character, i + 1 equals n, so this counts on
            // String letting the index at its length be read.
            if (quoted && commandLine[i + 1] == '"') {
                token.appendChar('"');
                ++i;
                continue;
            }
            quoted = !quoted;
            token.appendChar(c);
            continue;
        }
        if (!quoted && isAsciiSpace(c)) {
            ++i;  // the white space that ends the token goes with it
            break;
        }
        token.appendChar(c);
    }
    // Example: `  "C:\My App\a.exe"  /S` returns `"C:\My App\a.exe"` with its quotes and leaves `
    // /S`; the second space stays until the next call skips it. A blank line returns an empty
    // token and ends up empty, which is how a loop over tokens can stop.
    commandLine.removeFirst(i);
    return token;
}

bool notifyAssociationsChanged() {
    constexpr uint32_t kAssociationsChanged = 0x8000000;
    return platform::shellChangeNotify(kAssociationsChanged, nullptr);
}

bool notifyFolderUpdated(const char* path) {
    constexpr uint32_t kDirectoryUpdated = 0x1000;
    return platform::shellChangeNotify(kDirectoryUpdated, path);
}

bool refreshDesktop(DesktopOwner owner) {
    // The temporary String lives until the end of the full expression, so its c_str() stays valid
    // during the call.
    return notifyFolderUpdated(
        specialFolder(owner == DesktopOwner::AllUsers ? SpecialFolder::CommonDesktop : SpecialFolder::Desktop)
            .c_str());
}

}  // namespace halvorn
