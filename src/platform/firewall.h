// The system firewall's list of exceptions through its management objects (COM, in-process): a
// connection that holds the current profile, and the programs and ports allowed through it. Every
// operation answers with a firewall code; every interface it obtains is released before it returns.
#pragma once

#include <cstdint>

#include "core/string.h"
#include "platform/unique_handle.h"

namespace halvorn::platform {

// The answers of the firewall operations; 0 is success. The install phase logs them by number.
enum FirewallCode : int {
    FirewallOk = 0,
    FirewallNotConnected = 1,         // no profile held
    FirewallNoManager = 2,            // the manager object cannot be created
    FirewallNoPolicy = 3,             // no local policy
    FirewallNoProfile = 4,            // no current profile
    FirewallMissingText = 7,          // empty program path (or, when authorizing, name)
    FirewallNoPrograms = 8,           // no list of authorized programs
    FirewallProgramUnreadable = 9,    // a listed program's enabled state cannot be read
    FirewallNoProgramObject = 10,     // the authorized-program object cannot be created
    FirewallPathNotSet = 11,          // its program path cannot be set
    FirewallNameNotSet = 12,          // the name of a program or port cannot be set
    FirewallNotAdded = 13,            // the program or port cannot be added
    FirewallNotRemoved = 14,          // the program or port cannot be removed
    FirewallNoPorts = 15,             // no list of open ports
    FirewallPortUnreadable = 16,      // a listed port's enabled state cannot be read
    FirewallNoPortObject = 18,        // the open-port object cannot be created
    FirewallPortNotSet = 19,          // its port number cannot be set
    FirewallProtocolNotSet = 20,      // its protocol cannot be set
    FirewallInterfaceException = 27,  // an exception raised inside the firewall's interfaces
};

enum class FirewallProtocol : int32_t { Tcp = 6, Udp = 17 };

struct FirewallProfileTraits {
    static void close(void* profile);
};

// One connection to the firewall's current profile. COM must be initialised on the thread.
class Firewall {
public:
    Firewall() = default;
    ~Firewall() { disconnect(); }
    Firewall(const Firewall&) = delete;
    Firewall& operator=(const Firewall&) = delete;

    int connect();
    void disconnect() { profile_.reset(); }
    bool connected() const { return static_cast<bool>(profile_); }

    // `authorized`: the program is listed and its exception enabled.
    int isProgramAuthorized(const String& path, bool& authorized);
    // A program listed and enabled already is left as it is.
    int authorizeProgram(const String& path, const String& name);
    // A program that is not listed and enabled is left alone.
    int removeProgram(const String& path);
    // `open`: the port is listed for the protocol and enabled.
    int isPortOpen(int32_t port, FirewallProtocol protocol, bool& open);
    int openPort(int32_t port, FirewallProtocol protocol, const String& name);
    int closePort(int32_t port, FirewallProtocol protocol);

    // Runs one operation so that a crash inside the system's firewall objects ends that operation
    // with FirewallInterfaceException instead of the process. What the operation held when it
    // crashed is not released. Not nested: the operations call each other's unguarded forms.
    static int guardedCall(int (*call)(void*), void* context);

private:
    template <typename Work>
    static int guarded(Work work) {
        return guardedCall([](void* w) { return (*static_cast<Work*>(w))(); }, &work);
    }

    int connectUnguarded();
    int isProgramAuthorizedUnguarded(const String& path, bool& authorized);
    int authorizeProgramUnguarded(const String& path, const String& name);
    int removeProgramUnguarded(const String& path);
    int isPortOpenUnguarded(int32_t port, FirewallProtocol protocol, bool& open);
    int openPortUnguarded(int32_t port, FirewallProtocol protocol, const String& name);
    int closePortUnguarded(int32_t port, FirewallProtocol protocol);

    UniqueHandle<FirewallProfileTraits> profile_;
};

}  // namespace halvorn::platform
