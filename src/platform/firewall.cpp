// The firewall's management objects (NetFwMgr and the policy, profile, collection, program and
// port objects they hand out), each held by an owner that releases it on every path.
#include "platform/firewall.h"

#include <windows.h>
// After windows.h, which they build on.
#include <netfw.h>
#include <oleauto.h>

#include <string>

#include "platform/com_owner.h"
#include "platform/crash_guard.h"
#include "platform/library.h"

namespace halvorn::platform {
namespace {

// The class and interface identifiers, here rather than from an import library.
constexpr GUID kNetFwMgrClass = {
    0x304ce942, 0x6e39, 0x40d8, {0x94, 0x3a, 0xb9, 0x13, 0xc4, 0x0c, 0x9c, 0xd4}};
constexpr GUID kNetFwMgrInterface = {
    0xf7898af5, 0xcac4, 0x4632, {0xa2, 0xec, 0xda, 0x06, 0xe5, 0x11, 0x1a, 0xf2}};
// Programs and ports need classes of their own because new entries are created here and then added
// to a collection. The policy, profile and collections come from getters instead.
constexpr GUID kNetFwAuthorizedApplicationClass = {
    0xec9846b3, 0x2762, 0x4a6b, {0xa2, 0x14, 0x6a, 0xcb, 0x60, 0x34, 0x62, 0xd2}};
constexpr GUID kNetFwAuthorizedApplicationInterface = {
    0xb5e64ffa, 0xc2c5, 0x444e, {0xa3, 0x01, 0xfb, 0x5e, 0x00, 0x01, 0x80, 0x50}};
constexpr GUID kNetFwOpenPortClass = {
    0x0ca545c6, 0x37ad, 0x4a6c, {0xbf, 0x92, 0x9f, 0x76, 0x10, 0x06, 0x7e, 0xf5}};
constexpr GUID kNetFwOpenPortInterface = {
    0xe0483ba0, 0x47ff, 0x4d9c, {0xa6, 0xd6, 0x77, 0x41, 0xd0, 0xb1, 0x95, 0xf7}};

// COM must already be initialized on the calling thread, or the creation fails. The closing test
// of `out` also turns a success code with a null pointer into false, so callers may use the object
// without checking again.
template <typename T>
bool createInProcess(const GUID& classId, const GUID& interfaceId, ComOwner<T>& out) {
    return SUCCEEDED(CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, interfaceId,
                                      reinterpret_cast<void**>(out.put()))) &&
           out;
}

// A system string (BSTR) made from an ANSI text for one call, freed afterwards. oleaut32 is not
// among the program's imports: it comes from the system folder when needed.
class SystemString {
public:
    explicit SystemString(const String& text) {
        using AllocFn = BSTR(WINAPI*)(const OLECHAR*);
        auto alloc = reinterpret_cast<AllocFn>(systemFunction("oleaut32.dll", "SysAllocString"));
        // The length -1 makes the count include the terminating null: "abc" gives 4. A first call
        // with no buffer only measures.
        const int wide = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
        // Leaves value_ null, so get() then returns null and the destructor has nothing to free.
        if (!alloc || wide <= 0) return;
        std::wstring buffer(static_cast<size_t>(wide), L'\0');
        MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, buffer.data(), wide);
        value_ = alloc(buffer.c_str());
    }
    ~SystemString() {
        using FreeFn = void(WINAPI*)(BSTR);
        if (!value_) return;
        // The string must go back to the library that allocated it, so the release function is
        // looked up in the same DLL.
        if (auto release = reinterpret_cast<FreeFn>(systemFunction("oleaut32.dll", "SysFreeString")))
            release(value_);
    }
    // A copy would hold the same BSTR, and both destructors would free it.
    SystemString(const SystemString&) = delete;
    SystemString& operator=(const SystemString&) = delete;
    BSTR get() const { return value_; }

private:
    BSTR value_ = nullptr;
};

// The profile is held as void*, so each use has to restore the type. connectUnguarded stores an
// INetFwProfile pointer, and the cast must name exactly that type.
INetFwProfile* profileOf(void* held) {
    return static_cast<INetFwProfile*>(held);
}

// The number passes through unchanged, so the values of FirewallProtocol must equal the system's
// protocol numbers.
NET_FW_IP_PROTOCOL systemProtocol(FirewallProtocol protocol) {
    return static_cast<NET_FW_IP_PROTOCOL>(static_cast<int32_t>(protocol));
}

}  // namespace

// Gives back the one reference that get_CurrentProfile handed over in connectUnguarded.
void FirewallProfileTraits::close(void* profile) {
    profileOf(profile)->Release();
}

// Walks from the manager to the local policy to the current profile, with a separate code for each
// step that fails. Only the profile is kept, since its own reference keeps it alive after the
// other two are released. Disconnecting first means that a failed reconnect leaves no old profile
// behind.
int Firewall::connectUnguarded() {
    disconnect();
    ComOwner<INetFwMgr> manager;
    if (!createInProcess(kNetFwMgrClass, kNetFwMgrInterface, manager)) return FirewallNoManager;
    ComOwner<INetFwPolicy> policy;
    if (FAILED(manager->get_LocalPolicy(policy.put())) || !policy) return FirewallNoPolicy;
    INetFwProfile* profile = nullptr;
    if (FAILED(policy->get_CurrentProfile(&profile)) || !profile) return FirewallNoProfile;
    // Takes over the reference without adding one, so `profile` must not be released here.
    profile_.reset(profile);
    return FirewallOk;
}

// FirewallOk only says that the question was answered. `authorized` is cleared first and becomes
// true only for an entry that is both listed and enabled.
int Firewall::isProgramAuthorizedUnguarded(const String& path, bool& authorized) {
    authorized = false;
    if (!profile_) return FirewallNotConnected;
    if (path.empty()) return FirewallMissingText;
    ComOwner<INetFwAuthorizedApplications> programs;
    if (FAILED(profileOf(profile_.get())->get_AuthorizedApplications(programs.put())) || !programs)
        return FirewallNoPrograms;
    // Must stay alive through the Item call below, which uses its BSTR.
    const SystemString image(path);
    ComOwner<INetFwAuthorizedApplication> program;
    if (FAILED(programs->Item(image.get(), program.put())) || !program) return FirewallOk;  // not listed
    VARIANT_BOOL enabled = VARIANT_FALSE;
    if (FAILED(program->get_Enabled(&enabled))) return FirewallProgramUnreadable;
    // The system's true is -1, not 1, so the comparison is with VARIANT_FALSE.
    authorized = enabled != VARIANT_FALSE;
    return FirewallOk;
}

// Asks first, so that authorizing an already enabled program changes nothing and returns
// FirewallOk. A program that is listed but disabled counts as not authorized and goes through the
// adding steps.
int Firewall::authorizeProgramUnguarded(const String& path, const String& name) {
    if (!profile_) return FirewallNotConnected;
    if (path.empty() || name.empty()) return FirewallMissingText;
    bool authorized = false;
    if (const int code = isProgramAuthorizedUnguarded(path, authorized); code != FirewallOk) return code;
    if (authorized) return FirewallOk;
    ComOwner<INetFwAuthorizedApplications> programs;
    if (FAILED(profileOf(profile_.get())->get_AuthorizedApplications(programs.put())) || !programs)
        return FirewallNoPrograms;
    ComOwner<INetFwAuthorizedApplication> program;
    if (!createInProcess(kNetFwAuthorizedApplicationClass, kNetFwAuthorizedApplicationInterface, program))
        return FirewallNoProgramObject;
    const SystemString image(path);
    if (FAILED(program->put_ProcessImageFileName(image.get()))) return FirewallPathNotSet;
    const SystemString shownName(name);
    if (FAILED(program->put_Name(shownName.get()))) return FirewallNameNotSet;
    // The entry takes effect only here, after its path and name are set. A failure in an earlier
    // step therefore leaves the firewall unchanged.
    if (FAILED(programs->Add(program.get()))) return FirewallNotAdded;
    return FirewallOk;
}

// Acts only on an enabled entry; when the check finds none, there is nothing to do and the result
// is FirewallOk.
int Firewall::removeProgramUnguarded(const String& path) {
    if (!profile_) return FirewallNotConnected;
    if (path.empty()) return FirewallMissingText;
    bool authorized = false;
    if (const int code = isProgramAuthorizedUnguarded(path, authorized); code != FirewallOk) return code;
    if (!authorized) return FirewallOk;
    ComOwner<INetFwAuthorizedApplications> programs;
    if (FAILED(profileOf(profile_.get())->get_AuthorizedApplications(programs.put())) || !programs)
        return FirewallNoPrograms;
    const SystemString image(path);
    if (FAILED(programs->Remove(image.get()))) return FirewallNotRemoved;
    return FirewallOk;
}

// An entry is found by number and protocol together, so the same port number under TCP and UDP is
// two separate questions.
int Firewall::isPortOpenUnguarded(int32_t port, FirewallProtocol protocol, bool& open) {
    open = false;
    if (!profile_) return FirewallNotConnected;
    ComOwner<INetFwOpenPorts> ports;
    if (FAILED(profileOf(profile_.get())->get_GloballyOpenPorts(ports.put())) || !ports)
        return FirewallNoPorts;
    ComOwner<INetFwOpenPort> entry;
    // A failed lookup is taken as "no such entry": FirewallOk with `open` still false.
    if (FAILED(ports->Item(port, systemProtocol(protocol), entry.put())) || !entry) return FirewallOk;
    VARIANT_BOOL enabled = VARIANT_FALSE;
    if (FAILED(entry->get_Enabled(&enabled))) return FirewallPortUnreadable;
    open = enabled != VARIANT_FALSE;
    return FirewallOk;
}

int Firewall::openPortUnguarded(int32_t port, FirewallProtocol protocol, const String& name) {
    bool open = false;
    // This check also covers the missing connection, so profile_ is not null below.
    if (const int code = isPortOpenUnguarded(port, protocol, open); code != FirewallOk) return code;
    // A port that is already open keeps its entry and its old name; the `name` given is not used.
    if (open) return FirewallOk;
    ComOwner<INetFwOpenPorts> ports;
    if (FAILED(profileOf(profile_.get())->get_GloballyOpenPorts(ports.put())) || !ports)
        return FirewallNoPorts;
    ComOwner<INetFwOpenPort> entry;
    if (!createInProcess(kNetFwOpenPortClass, kNetFwOpenPortInterface, entry)) return FirewallNoPortObject;
    // Only port, protocol and name are set; scope and the other properties keep the defaults of
    // the new object.
    if (FAILED(entry->put_Port(port))) return FirewallPortNotSet;
    if (FAILED(entry->put_Protocol(systemProtocol(protocol)))) return FirewallProtocolNotSet;
    const SystemString shownName(name);
    if (FAILED(entry->put_Name(shownName.get()))) return FirewallNameNotSet;
    if (FAILED(ports->Add(entry.get()))) return FirewallNotAdded;
    return FirewallOk;
}

int Firewall::closePortUnguarded(int32_t port, FirewallProtocol protocol) {
    bool open = false;
    if (const int code = isPortOpenUnguarded(port, protocol, open); code != FirewallOk) return code;
    if (!open) return FirewallOk;
    ComOwner<INetFwOpenPorts> ports;
    if (FAILED(profileOf(profile_.get())->get_GloballyOpenPorts(ports.put())) || !ports)
        return FirewallNoPorts;
    // Takes the same pair of number and protocol that Add stored, so closing a TCP port leaves a
    // UDP entry of that number alone.
    if (FAILED(ports->Remove(port, systemProtocol(protocol)))) return FirewallNotRemoved;
    return FirewallOk;
}

// Runs one operation under the crash guard. The plain function pointer and untyped context let any
// operation pass through, and the result travels back in the struct because the guarded callback
// returns nothing.
int Firewall::guardedCall(int (*call)(void*), void* context) {
    struct Guarded {
        int (*call)(void*);
        void* context;
        int result;
    } guarded{call, context, FirewallInterfaceException};
    // The lambda captures nothing, so it can convert to a plain function pointer; all it needs
    // comes through `g`. The struct lives in this stack frame, so the callback must run before
    // runCrashGuarded returns.
    const bool finished = runCrashGuarded(
        [](void* g) {
            auto* work = static_cast<Guarded*>(g);
            work->result = work->call(work->context);
        },
        &guarded);
    // An operation that did not finish may not have stored a result, so its code is replaced.
    return finished ? guarded.result : FirewallInterfaceException;
}

// The public methods add only the guard. The unguarded versions call each other directly, so a
// whole operation, including the check inside authorizeProgram, runs under a single guard.
int Firewall::connect() {
    return guarded([&] { return connectUnguarded(); });
}

int Firewall::isProgramAuthorized(const String& path, bool& authorized) {
    return guarded([&] { return isProgramAuthorizedUnguarded(path, authorized); });
}

int Firewall::authorizeProgram(const String& path, const String& name) {
    return guarded([&] { return authorizeProgramUnguarded(path, name); });
}

int Firewall::removeProgram(const String& path) {
    return guarded([&] { return removeProgramUnguarded(path); });
}

// `open` tells something only together with FirewallOk; with any other code the state of the port
// is unknown.
int Firewall::isPortOpen(int32_t port, FirewallProtocol protocol, bool& open) {
    return guarded([&] { return isPortOpenUnguarded(port, protocol, open); });
}

int Firewall::openPort(int32_t port, FirewallProtocol protocol, const String& name) {
    return guarded([&] { return openPortUnguarded(port, protocol, name); });
}

int Firewall::closePort(int32_t port, FirewallProtocol protocol) {
    return guarded([&] { return closePortUnguarded(port, protocol); });
}

}  // namespace halvorn::platform
