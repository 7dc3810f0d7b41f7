// The firewall component and the firewall phases on Wine's firewall objects (hnetcfg), which answer
// part of the interface. What Wine 8 does, as these tests pin it down:
//   - the manager, local policy and current profile are there: connecting succeeds;
//   - open ports: Item answers for any port (mostly with an enabled object, so a port reads as open
//     before anything opened it; not in every run), an added port reads as open, and Remove is not
//     implemented (E_NOTIMPL), so closing answers 14 and the port stays;
//   - authorized programs: Item answers for any path with an object whose get_Enabled leaves its
//     result unwritten, Add and Remove succeed without keeping anything: a program never reads as
//     authorized, authorizing answers 0 and removing has nothing to remove.
// A thread without COM cannot create the manager (code 2): the installation phase then writes only
// its log line.
#include "platform/firewall.h"

#include <gtest/gtest.h>
#include <process.h>

#include <fstream>
#include <thread>

#include "format/uninstall_data.h"
#include "install/firewall_rules.h"
#include "install/product_registry.h"
#include "platform/process.h"
#include "startup/session.h"
#include "uninstall/removal_phases.h"
#include "win_test_support.h"

namespace halvorn {
namespace {

using platform::Firewall;
using platform::FirewallProtocol;
using test::ScratchFolder;

// A port of its own per test process, so runs side by side do not meet.
int32_t testPort(int offset) {
    return 40000 + (_getpid() % 5000) * 4 + offset;
}

class FirewallTest : public ::testing::Test {
protected:
    void SetUp() override { platform::initializeOle(); }
};

// A crash inside the system's firewall objects cannot be provoked on purpose, so the guard every
// operation runs in is driven directly: a crash ends the one operation with code 27 and the
// component goes on answering.
TEST_F(FirewallTest, ACrashInsideAnOperationAnswers27) {
    int marker = 0;
    EXPECT_EQ(Firewall::guardedCall(
                  [](void* m) {
                      *static_cast<int*>(m) = 5;
                      volatile int* nowhere = nullptr;
                      return *nowhere;
                  },
                  &marker),
              platform::FirewallInterfaceException);
    EXPECT_EQ(marker, 5);
    EXPECT_EQ(Firewall::guardedCall([](void* m) { return *static_cast<int*>(m); }, &marker), 5);
    Firewall firewall;
    EXPECT_EQ(firewall.connect(), platform::FirewallOk);
}

TEST_F(FirewallTest, EveryOperationNeedsTheConnection) {
    Firewall firewall;
    bool flag = true;
    EXPECT_EQ(firewall.isProgramAuthorized("C:\\x.exe", flag), platform::FirewallNotConnected);
    EXPECT_FALSE(flag);
    EXPECT_EQ(firewall.authorizeProgram("C:\\x.exe", "x"), platform::FirewallNotConnected);
    EXPECT_EQ(firewall.removeProgram("C:\\x.exe"), platform::FirewallNotConnected);
    EXPECT_EQ(firewall.isPortOpen(1, FirewallProtocol::Tcp, flag), platform::FirewallNotConnected);
    EXPECT_EQ(firewall.openPort(1, FirewallProtocol::Tcp, "x"), platform::FirewallNotConnected);
    EXPECT_EQ(firewall.closePort(1, FirewallProtocol::Tcp), platform::FirewallNotConnected);

    ASSERT_EQ(firewall.connect(), platform::FirewallOk);
    EXPECT_TRUE(firewall.connected());
    EXPECT_EQ(firewall.authorizeProgram("", "x"), platform::FirewallMissingText);
    EXPECT_EQ(firewall.authorizeProgram("C:\\x.exe", ""), platform::FirewallMissingText);
    EXPECT_EQ(firewall.removeProgram(""), platform::FirewallMissingText);
    EXPECT_EQ(firewall.isProgramAuthorized("", flag), platform::FirewallMissingText);
    firewall.disconnect();
    EXPECT_EQ(firewall.openPort(1, FirewallProtocol::Tcp, "x"), platform::FirewallNotConnected);
}

TEST_F(FirewallTest, PortsOpenAndWineRefusesToCloseThem) {
    Firewall firewall;
    ASSERT_EQ(firewall.connect(), platform::FirewallOk);
    const int32_t port = testPort(0);
    bool open = false;
    EXPECT_EQ(firewall.openPort(port, FirewallProtocol::Tcp, "Halvorn test port"), platform::FirewallOk);
    EXPECT_EQ(firewall.isPortOpen(port, FirewallProtocol::Tcp, open), platform::FirewallOk);
    EXPECT_TRUE(open);
    // Open already: nothing is added twice.
    EXPECT_EQ(firewall.openPort(port, FirewallProtocol::Tcp, "Halvorn test port"), platform::FirewallOk);
    // Wine has no Remove for ports: the refusal comes back with its code, and the port stays.
    EXPECT_EQ(firewall.closePort(port, FirewallProtocol::Tcp), platform::FirewallNotRemoved);
    EXPECT_EQ(firewall.isPortOpen(port, FirewallProtocol::Tcp, open), platform::FirewallOk);
    EXPECT_TRUE(open);
}

TEST_F(FirewallTest, WineKeepsNoAuthorizedPrograms) {
    Firewall firewall;
    ASSERT_EQ(firewall.connect(), platform::FirewallOk);
    const String program = test::besideTestProgram("exit_with.exe");
    bool authorized = true;
    EXPECT_EQ(firewall.authorizeProgram(program, "Halvorn test program"), platform::FirewallOk);
    EXPECT_EQ(firewall.isProgramAuthorized(program, authorized), platform::FirewallOk);
    EXPECT_FALSE(authorized);
    EXPECT_EQ(firewall.removeProgram(program), platform::FirewallOk);
}

class FirewallPhaseTest : public FirewallTest {
protected:
    void SetUp() override {
        FirewallTest::SetUp();
        session_.options.installDir = scratch_.path();
        std::ofstream((scratch_ / "present.exe").c_str()) << "MZ";
    }
    ScratchFolder scratch_{"firewall"};
    Session session_;
    InstallRun run_{session_};
};

TEST_F(FirewallPhaseTest, ExceptionsAreMadeRecordedAndWithdrawn) {
    const int32_t port = testPort(1);
    const String opened = String::fromInt(port) + ";Halvorn test port;3;0\r\n";
    const String kept = String::fromInt(port + 1) + ";Halvorn kept port;1;1\r\n";
    const String missing = "%InstallDir%\\missing.exe;Halvorn missing;0;0\n";
    const String present = "%InstallDir%\\present.exe;Halvorn present;0;0";
    session_.script.settings.firewallRules = opened + kept + missing + present;

    openFirewall(run_);

    EXPECT_TRUE(run_.errorLog.empty()) << run_.errorLog.c_str();
    EXPECT_EQ(run_.operationLog, String("Failed to add firewall exception for \"") + scratch_.path() +
                                     "\\missing.exe\": file does not exist\r\n");
    // The kept port and the missing program are not for the uninstaller; lines keep their breaks.
    EXPECT_EQ(run_.firewallText, opened + present);
    Firewall check;
    ASSERT_EQ(check.connect(), platform::FirewallOk);
    for (auto [p, protocol] : {std::pair{port, FirewallProtocol::Tcp}, std::pair{port, FirewallProtocol::Udp},
                               std::pair{port + 1, FirewallProtocol::Tcp}}) {
        bool open = false;
        EXPECT_EQ(check.isPortOpen(p, protocol, open), platform::FirewallOk);
        EXPECT_TRUE(open) << p << " " << static_cast<int>(protocol);
    }

    // The uninstaller withdraws what Uninstall.DAT lists; Wine refuses to close the port, which
    // the phase ignores as it ignores every failure.
    const UninstallDataContents data = parseUninstallData(buildUninstallDataText(
        "", [](int) { return String(); }, {}, String(), run_.firewallText));
    ASSERT_EQ(data.firewallLines.size(), 2u);
    removeFirewallRules(session_, data.firewallLines);
    bool open = false;
    EXPECT_EQ(check.isPortOpen(port, FirewallProtocol::Tcp, open), platform::FirewallOk);
    EXPECT_TRUE(open) << "Wine has started closing ports: withdrawal can now be checked for real";
}

TEST_F(FirewallPhaseTest, AFirewallThatCannotBeReachedOnlyWritesTheLogLine) {
    session_.script.settings.firewallRules = String::fromInt(testPort(2)) + ";Halvorn test port;1;0\r\n";
    // A thread without COM cannot create the firewall manager.
    std::thread([this] { openFirewall(run_); }).join();
    EXPECT_EQ(run_.operationLog, "Failed to connect to the firewall service: code 2\r\n");
    EXPECT_TRUE(run_.errorLog.empty());
    EXPECT_TRUE(run_.firewallText.empty());
}

}  // namespace
}  // namespace halvorn
