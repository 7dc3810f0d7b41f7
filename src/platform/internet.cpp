// The internet library's functions, looked up once; only the opening function is required.
#include "platform/internet.h"

#include <windows.h>
// After windows.h, which it builds on.
#include <wininet.h>

#include "core/notification_rules.h"
#include "platform/library.h"

namespace halvorn::platform {
namespace {

using OpenFn = HINTERNET(WINAPI*)(LPCSTR, DWORD, LPCSTR, LPCSTR, DWORD);
using OpenUrlFn = HINTERNET(WINAPI*)(HINTERNET, LPCSTR, LPCSTR, DWORD, DWORD, DWORD_PTR);
using ReadFn = BOOL(WINAPI*)(HINTERNET, LPVOID, DWORD, LPDWORD);
using CloseFn = BOOL(WINAPI*)(HINTERNET);
using ConnectedStateFn = BOOL(WINAPI*)(LPDWORD, DWORD);
using AutodialFn = BOOL(WINAPI*)(DWORD, HWND);
using HangupFn = BOOL(WINAPI*)(DWORD);
using ResponseInfoFn = BOOL(WINAPI*)(LPDWORD, LPSTR, LPDWORD);

// Bound once, before any worker thread uses it, and never changed afterwards.
struct InternetFunctions {
    // Set by the first attempt, even one that fails; `session` tells whether it succeeded.
    bool bound = false;
    HINTERNET session = nullptr;  // lives until the process ends
    OpenUrlFn openUrl = nullptr;
    ReadFn read = nullptr;
    CloseFn close = nullptr;
    ConnectedStateFn connectedState = nullptr;
    AutodialFn autodial = nullptr;
};

InternetFunctions& functions() {
    static InternetFunctions f;
    return f;
}

// Gives nullptr when the library or the function is missing, so each caller tests the pointer
// before use.
template <typename Fn>
Fn lookUp(const char* name) {
    return reinterpret_cast<Fn>(systemFunction("wininet.dll", name));
}

// Closes an internet handle when the fetch leaves.
class RequestHandle {
public:
    RequestHandle(HINTERNET handle, CloseFn close) : handle_(handle), close_(close) {}
    ~RequestHandle() {
        if (handle_ && close_) close_(handle_);
    }
    // A copy would close the same handle twice.
    RequestHandle(const RequestHandle&) = delete;
    RequestHandle& operator=(const RequestHandle&) = delete;
    HINTERNET get() const { return handle_; }

private:
    HINTERNET handle_;
    CloseFn close_;
};

// Decides whether a fetch is worth trying. An offline system passes only if the options allow
// dialing, the dial function exists and the dial succeeds.
bool online(uint32_t options) {
    const InternetFunctions& f = functions();
    if (!f.connectedState) return true;  // the system cannot say: try
    DWORD state = 0;
    if (f.connectedState(&state, 0)) return true;
    if (!(options & FetchDialIfOffline) || !f.autodial) return false;
    const DWORD dial =
        (options & FetchNoInterface) ? INTERNET_AUTODIAL_FORCE_UNATTENDED : INTERNET_AUTODIAL_FORCE_ONLINE;
    return f.autodial(dial, nullptr) != FALSE;
}

}  // namespace

InternetBinding bindInternet(const char* agentName) {
    InternetFunctions& f = functions();
    // A repeated call never binds again: it reports AlreadyBound if a session exists, and Failed
    // if the first attempt failed.
    if (f.bound) return f.session ? InternetBinding::AlreadyBound : InternetBinding::Failed;
    f.bound = true;
    const auto open = lookUp<OpenFn>("InternetOpenA");
    // Only this function is vital. The others may stay null, and their users check them: fetchUrl
    // tests `openUrl` and `read`, online tests `connectedState` and `autodial`.
    if (!open) return InternetBinding::Failed;
    f.openUrl = lookUp<OpenUrlFn>("InternetOpenUrlA");
    f.read = lookUp<ReadFn>("InternetReadFile");
    f.close = lookUp<CloseFn>("InternetCloseHandle");
    f.connectedState = lookUp<ConnectedStateFn>("InternetGetConnectedState");
    f.autodial = lookUp<AutodialFn>("InternetAutodial");
    f.session = open(agentName, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!f.session) return InternetBinding::Failed;
    // The hang-up and response functions are only tested for presence, not kept. ReadyWithDialing
    // needs all three, while online dials with `autodial` alone.
    const bool dialing = f.autodial && lookUp<HangupFn>("InternetAutodialHangup") &&
                         lookUp<ResponseInfoFn>("InternetGetLastResponseInfoA");
    return dialing ? InternetBinding::ReadyWithDialing : InternetBinding::Ready;
}

bool fetchUrl(const String& url, String& answer, uint32_t options, uint32_t timeLimitMs,
              const String& extraHeaders) {
    const InternetFunctions& f = functions();
    // Cleared before the first check, so no failure leaves an earlier answer behind.
    answer.clear();
    if (url.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);  // 87
        return false;
    }
    if (!f.session) {
        SetLastError(ERROR_CONNECTION_INVALID);  // 1229
        return false;
    }
    if (!f.openUrl) {
        SetLastError(ERROR_DLL_NOT_FOUND);  // 1157
        return false;
    }
    if (!(options & FetchSkipOnlineCheck) && !online(options)) return false;
    const String headers = requestHeaders(extraHeaders);
    // Taken before the request is opened, so the time spent connecting counts towards the limit.
    const DWORD started = GetTickCount();
    // Owns the handle from here on, so every return below closes it.
    const RequestHandle request(f.openUrl(f.session, url.c_str(), headers.c_str(),
                                          static_cast<DWORD>(headers.length()), openRequestFlags(options), 0),
                                f.close);
    if (!request.get()) return false;
    // Gathered apart from `answer`, so a read that breaks off halfway hands the caller nothing.
    String received;
    if (!(options & FetchRequestOnly)) {
        if (!f.read) return false;
        char piece[8192];
        for (;;) {
            DWORD got = 0;
            if (!f.read(request.get(), piece, sizeof piece, &got)) return false;
            // Checked only after a read returns, so a read that blocks can overrun the limit. With
            // a limit of 10000, reads ending at 9990 and 10020 ms pass and fail in turn, even if
            // the second one found the end of the data.
            if (ticksSince(started, GetTickCount()) > timeLimitMs) return false;
            // A successful read of zero bytes marks the end of the answer; a short piece does not.
            if (got == 0) break;
            received.append(piece, static_cast<int32_t>(got));
        }
    }
    answer = std::move(received);
    // A "not found" page arrives as an ordinary answer, so it is recognised by its text and, if
    // the caller asked for that, turned into a failure.
    if ((options & FetchNotFoundFails) && isNotFoundAnswer(answer)) {
        answer.clear();
        return false;
    }
    return true;
}

}  // namespace halvorn::platform
