// The system's version record and the rules that name a Windows version and its family from it.
// Pure functions of the record, so every version can be checked without that system at hand.
#pragma once

#include <cstdint>

#include "core/string.h"

namespace halvorn {

struct VersionRecord {
    enum Platform : uint32_t { Win32s = 0, Windows9x = 1, WindowsNT = 2 };
    enum ProductKind : uint32_t { Workstation = 1, DomainController = 2, Server = 3 };
    enum SuiteBits : uint32_t {
        SuiteEnterprise = 0x2,
        SuiteEmbedded = 0x40,
        SuiteDatacenter = 0x80,
        SuitePersonal = 0x200,
        SuiteBlade = 0x400,
        SuiteStorageServer = 0x2000,
        SuiteComputeServer = 0x4000,
    };

    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0;
    uint32_t platform = 0;
    String servicePack;
    uint32_t servicePackMajor = 0;
    uint32_t servicePackMinor = 0;
    uint32_t suiteMask = 0;
    uint32_t productKind = 0;
    uint32_t edition = 0;  // the system's product type number; 0 when unknown
    bool is64Bit = false;  // the native processor is x64 or Itanium
    // System metrics the names of XP and Server 2003 depend on.
    bool mediaCenter = false;
    bool starter = false;
    bool tabletPc = false;
    bool serverR2 = false;
};

// One bit per family; the setup script compares them with a mask.
enum OsFamily : uint32_t {
    OsOther = 1,
    OsWin32s = 2,
    OsWindows95 = 4,
    OsWindows98 = 8,
    OsWindowsMe = 16,
    OsNt3 = 32,
    OsNt4 = 64,
    OsWindows2000 = 128,
    OsWindowsXp = 256,
    OsServer2003 = 512,
    OsVista = 1024,
    OsServer2008 = 2048,
    OsWindows7 = 4096,
};

enum OsNameOptions : uint32_t {
    OsNameNoServicePack = 0x1,
    OsNameShort = 0x2,  // no edition details, no edition suffix, no " x64"
};

uint32_t osFamilyOf(const VersionRecord& version);
String osNameOf(const VersionRecord& version, uint32_t options);

}  // namespace halvorn
