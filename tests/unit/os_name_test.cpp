// The names and families of Windows versions, from version records of each kind.
#include "core/os_name.h"

#include <gtest/gtest.h>

namespace halvorn {
namespace {

// One version in a flat row that recordOf turns into the VersionRecord the functions take. The
// rows are filled by position, so a field that is moved or inserted here shifts the values of the
// whole table.
struct Record {
    uint32_t platform, major, minor, build;
    // Ends the full name, after the edition and the x64 mark. " B" and "A" both appear after
    // exactly one space, so a leading space in the record is not doubled.
    const char* servicePack;
    // suite holds bits that combine: 0x82 yields both "Datacenter" and "Enterprise". edition is a
    // single number from a table. On 6.0 with suite 0x200, edition 0 gives "Home" and edition 3
    // gives "Home Premium", without a second "Home".
    uint32_t suite, kind, edition;
    bool is64Bit;
    uint32_t metrics;  // 1 media center, 2 starter, 4 tablet PC, 8 server R2
};

VersionRecord recordOf(const Record& r) {
    VersionRecord v;
    v.platform = r.platform;
    v.major = r.major;
    v.minor = r.minor;
    v.build = r.build;
    v.servicePack = r.servicePack;
    v.suiteMask = r.suite;
    v.productKind = r.kind;
    v.edition = r.edition;
    v.is64Bit = r.is64Bit;
    // Each mask isolates one bit of metrics: 7 sets media center, starter and tablet PC and leaves
    // serverR2 clear.
    v.mediaCenter = r.metrics & 1;
    v.starter = r.metrics & 2;
    v.tabletPc = r.metrics & 4;
    v.serverR2 = r.metrics & 8;
    return v;
}

TEST(OsName, FullShortAndFamilyForEachVersion) {
    // NT and W9x are values for platform, WS and SRV for kind.
    constexpr uint32_t NT = 2, W9x = 1, WS = 1, SRV = 3;
    struct Case {
        Record record;
        const char* full;      // options 0
        const char* shortest;  // options 3
        // A version without a product name of its own, such as 5.3, is named by its numbers and
        // belongs to OsOther.
        uint32_t family;
    };
    // The short form drops edition, suite and x64 words but keeps the product: "Storage" stays in
    // the 2003 name, and R2 is dropped for 2003 but kept for 2008. For 2003 R2 comes from the
    // metrics bit, for 2008 from minor version 1. The family of 5.2 is OsServer2003 even in the
    // workstation row named Windows XP, while for 6.0 and 6.1 the kind decides, so 6.1 is
    // OsWindows7 or OsServer2008.
    const Case cases[] = {
        {{0, 3, 11, 0, "", 0, 0, 0, false, 0}, "Windows 3.11", "Windows 3.11", OsWin32s},
        {{W9x, 4, 0, 1111, " B", 0, 0, 0, false, 0}, "Windows 95 OSR2 B", "Windows 95", OsWindows95},
        {{W9x, 4, 10, 2222, "A", 0, 0, 0, false, 0}, "Windows 98 SE A", "Windows 98", OsWindows98},
        {{W9x, 4, 90, 3000, "", 0, 0, 0, false, 0}, "Windows ME", "Windows ME", OsWindowsMe},
        {{W9x, 5, 1, 0, "", 0, 0, 0, false, 0}, "Windows 9x 5.1", "Windows 9x 5.1", OsOther},
        {{NT, 3, 51, 0, "", 0, 0, 0, false, 0}, "Windows NT 3.51", "Windows NT 3.51", OsNt3},
        {{NT, 4, 0, 0, "Service Pack 6", 0, WS, 0, false, 0},
         "Windows NT 4.0 Service Pack 6",
         "Windows NT 4.0",
         OsNt4},
        {{NT, 5, 0, 0, "", 0, WS, 0, false, 0}, "Windows 2000 Professional", "Windows 2000", OsWindows2000},
        {{NT, 5, 0, 0, "", 0x2, SRV, 0, false, 0},
         "Windows 2000 Advanced Server",
         "Windows 2000",
         OsWindows2000},
        {{NT, 5, 0, 0, "", 0x80, SRV, 0, false, 0},
         "Windows 2000 Datacenter Server",
         "Windows 2000",
         OsWindows2000},
        {{NT, 5, 0, 0, "", 0, SRV, 0, false, 0}, "Windows 2000 Server", "Windows 2000", OsWindows2000},
        {{NT, 5, 1, 2600, "Service Pack 3", 0, WS, 0, false, 0},
         "Windows XP Professional Service Pack 3",
         "Windows XP",
         OsWindowsXp},
        {{NT, 5, 1, 2600, "", 0x240, WS, 0, false, 7},
         "Windows XP Home Embedded Media Center Starter Tablet PC",
         "Windows XP",
         OsWindowsXp},
        {{NT, 5, 2, 3790, "Service Pack 2", 0, WS, 0, true, 0},
         "Windows XP Professional x64 Service Pack 2",
         "Windows XP",
         OsServer2003},
        {{NT, 5, 2, 3790, "Service Pack 2", 0x2, SRV, 0, false, 8},
         "Windows Server 2003 R2 Enterprise Service Pack 2",
         "Windows Server 2003",
         OsServer2003},
        {{NT, 5, 2, 3790, "", 0x2000 | 0x80 | 0x400 | 0x4000, SRV, 0, true, 0},
         "Windows Storage Server 2003 Datacenter Web Compute Cluster x64",
         "Windows Storage Server 2003",
         OsServer2003},
        {{NT, 5, 3, 0, "", 0, WS, 0, false, 0}, "Windows NT 5.3", "Windows NT 5.3", OsOther},
        {{NT, 6, 0, 6002, "Service Pack 2", 0x200, WS, 0, false, 0},
         "Windows Vista Home Service Pack 2",
         "Windows Vista",
         OsVista},
        {{NT, 6, 0, 6002, "", 0x200, WS, 3, true, 0},
         "Windows Vista Home Premium x64",
         "Windows Vista",
         OsVista},
        {{NT, 6, 1, 7601, "Service Pack 1", 0, WS, 1, true, 0},
         "Windows 7 Ultimate x64 Service Pack 1",
         "Windows 7",
         OsWindows7},
        {{NT, 6, 0, 6001, "", 0x82, SRV, 0, false, 0},
         "Windows Server 2008 Datacenter Enterprise",
         "Windows Server 2008",
         OsServer2008},
        {{NT, 6, 1, 7600, "", 0x2, SRV, 10, true, 0},
         "Windows Server 2008 R2 Enterprise x64",
         "Windows Server 2008 R2",
         OsServer2008},
        {{NT, 6, 1, 7600, "", 0, SRV, 64, false, 0},
         "Windows Server 2008 R2 Cluster Server (without Hyper-V)",
         "Windows Server 2008 R2",
         OsServer2008},
        // An edition number outside the table adds nothing.
        {{NT, 6, 1, 7600, "", 0, WS, 19, false, 0}, "Windows 7", "Windows 7", OsWindows7},
        {{NT, 6, 2, 9200, "", 0, WS, 48, false, 0}, "Windows NT 6.2 Professional", "Windows NT 6.2", OsOther},
        {{NT, 10, 0, 19045, "", 0, WS, 48, true, 0},
         "Windows NT 10.0 Professional x64",
         "Windows NT 10.0",
         OsOther},
    };
    for (const Case& c : cases) {
        const VersionRecord v = recordOf(c.record);
        EXPECT_STREQ(osNameOf(v, 0).c_str(), c.full);
        // With both options the service pack goes as well as the descriptive words, so rows for
        // the same product share one short name.
        EXPECT_STREQ(osNameOf(v, OsNameNoServicePack | OsNameShort).c_str(), c.shortest);
        EXPECT_EQ(osFamilyOf(v), c.family) << c.full;
    }
}

TEST(OsName, ServicePackOptionAloneAndShortAlone) {
    // By position: platform 2, version 6.1, service pack 1, no suite bits, kind 1, edition 1,
    // 64-bit. This record has a service pack, an edition and an x64 mark, so each option shows
    // what it removes and what it leaves.
    const VersionRecord v = recordOf({2, 6, 1, 7601, "Service Pack 1", 0, 1, 1, true, 0});
    EXPECT_EQ(osNameOf(v, OsNameNoServicePack), "Windows 7 Ultimate x64");
    // The short form alone does not remove the service pack; that takes the other option.
    EXPECT_EQ(osNameOf(v, OsNameShort), "Windows 7 Service Pack 1");
}

}  // namespace
}  // namespace halvorn
