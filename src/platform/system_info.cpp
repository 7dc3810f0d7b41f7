// Version queries, the WOW64 calls, environment expansion and the local clock.
#include "platform/system_info.h"

#include <windows.h>

#include "core/date_time.h"
#include "platform/library.h"

namespace halvorn::platform {
namespace {

// System metrics that only some systems know; asked by number.
constexpr int kMetricTabletPc = 86;
constexpr int kMetricMediaCenter = 87;
constexpr int kMetricStarter = 88;
constexpr int kMetricServerR2 = 89;

// The order matters: the edition and processor queries are chosen by the major version read first.
// A query that is missing or fails leaves its field as the record came in.
void fillVersionRecord(VersionRecord& v) {
    OSVERSIONINFOEXA extended{};
    // The system tells the structure's variant by this size, so it must be set before the call.
    extended.dwOSVersionInfoSize = sizeof extended;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&extended))) {
        v.servicePackMajor = extended.wServicePackMajor;
        v.servicePackMinor = extended.wServicePackMinor;
        v.suiteMask = extended.wSuiteMask;
        v.productKind = extended.wProductType;
    } else {
        // Second try with the shorter structure, whose fields are the beginning of the longer one.
        // The service pack numbers, suite mask and product kind are then not set.
        extended = {};
        extended.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
        GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&extended));
    }
#pragma GCC diagnostic pop
    v.major = extended.dwMajorVersion;
    v.minor = extended.dwMinorVersion;
    v.platform = extended.dwPlatformId;
    // Windows 9x keeps the version numbers in the high word of the build number.
    v.build =
        v.platform == VER_PLATFORM_WIN32_WINDOWS ? LOWORD(extended.dwBuildNumber) : extended.dwBuildNumber;
    v.servicePack = extended.szCSDVersion;

    // GetProductInfo exists from version 6.0 on, so older systems are not asked.
    if (v.major > 5) {
        using GetProductInfoFn = BOOL(WINAPI*)(DWORD, DWORD, DWORD, DWORD, DWORD*);
        auto getProductInfo =
            reinterpret_cast<GetProductInfoFn>(systemFunction("kernel32.dll", "GetProductInfo"));
        DWORD edition = 0;
        if (getProductInfo &&
            getProductInfo(v.major, v.minor, v.servicePackMajor, v.servicePackMinor, &edition))
            v.edition = edition;
    }
    // The native call reports the real processor even to a 32-bit process under WOW64, where
    // GetSystemInfo would describe the emulated one.
    if (v.major > 4) {
        using GetNativeSystemInfoFn = void(WINAPI*)(SYSTEM_INFO*);
        auto getNative =
            reinterpret_cast<GetNativeSystemInfoFn>(systemFunction("kernel32.dll", "GetNativeSystemInfo"));
        if (getNative) {
            SYSTEM_INFO info{};
            getNative(&info);
            v.is64Bit = info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
                        info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64;
        }
    }
    v.tabletPc = GetSystemMetrics(kMetricTabletPc) != 0;
    v.mediaCenter = GetSystemMetrics(kMetricMediaCenter) != 0;
    v.starter = GetSystemMetrics(kMetricStarter) != 0;
    v.serverR2 = GetSystemMetrics(kMetricServerR2) != 0;
}

// Date and time come from a single reading, so they cannot fall on different sides of midnight.
// Milliseconds are dropped.
DateTime systemNow() {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    DateTime now;
    now.set(t.wMonth, t.wDay, t.wYear);
    now.setTime(t.wHour, t.wMinute, t.wSecond);
    return now;
}

// Windows counts the bias as UTC minus local time in minutes; the result is local minus UTC, hence
// the sign change. With Bias -60 and DaylightBias -60, summer gives -120 and the function returns
// 120. When the state is invalid, no seasonal part is added.
int32_t systemUtcOffset() {
    TIME_ZONE_INFORMATION zone{};
    const DWORD state = GetTimeZoneInformation(&zone);
    LONG bias = zone.Bias;
    if (state == TIME_ZONE_ID_DAYLIGHT)
        bias += zone.DaylightBias;
    else if (state != TIME_ZONE_ID_INVALID)
        bias += zone.StandardBias;
    return -bias;
}

}  // namespace

const VersionRecord& versionInfo() {
    // Filled on the main thread before any other thread starts.
    static const VersionRecord record = [] {
        VersionRecord v;
        fillVersionRecord(v);
        return v;
    }();
    return record;
}

String osName(uint32_t options) {
    return osNameOf(versionInfo(), options);
}

// Expands into a separate string and assigns it only at the end, which keeps `text` intact on
// failure.
bool expandEnvironment(String& text) {
    constexpr DWORD kLimit = 31999;
    String expanded;
    expanded.resize(static_cast<int32_t>(kLimit) + 1);
    const DWORD n = ExpandEnvironmentStringsA(text.c_str(), expanded.mutableData(), kLimit + 1);
    // The count includes the terminating zero; a larger one means the result did not fit.
    if (n == 0 || n > kLimit + 1) return false;
    // n counts the terminating zero: "C:\Windows" gives n = 11, so the string is cut at 10.
    expanded.truncateAt(static_cast<int32_t>(n) - 1);
    text = expanded;
    return true;
}

// A 0 does not prove a 32-bit system, since a 64-bit process gets it too; kIs64BitProcess tells
// the two apart.
int wow64Process() {
    using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, BOOL*);
    auto isWow64 = reinterpret_cast<IsWow64ProcessFn>(systemFunction("kernel32.dll", "IsWow64Process"));
    BOOL answer = FALSE;
    if (!isWow64 || !isWow64(GetCurrentProcess(), &answer)) return -1;
    return answer ? 1 : 0;
}

// The system stores in `cookie` the state that revertWow64Redirection needs. Pass it back
// unchanged, on the same thread, and only after this returned true.
bool disableWow64Redirection(void*& cookie) {
    using DisableFn = BOOL(WINAPI*)(void**);
    auto disable =
        reinterpret_cast<DisableFn>(systemFunction("kernel32.dll", "Wow64DisableWow64FsRedirection"));
    return disable && disable(&cookie);
}

bool revertWow64Redirection(void* cookie) {
    using RevertFn = BOOL(WINAPI*)(void*);
    auto revert = reinterpret_cast<RevertFn>(systemFunction("kernel32.dll", "Wow64RevertWow64FsRedirection"));
    return revert && revert(cookie);
}

// Both functions work in local time, so the offset belongs to the clock reading it is used with.
void installSystemClock() {
    setClock({systemNow, systemUtcOffset});
}

}  // namespace halvorn::platform
