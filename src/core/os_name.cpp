// Naming Windows versions from the version record.
#include "core/os_name.h"

namespace halvorn {
namespace {

// The array index is the edition number itself, so entries must keep their places, and the nulls
// hold numbers without a suffix. Each text starts with a space because it is appended directly to
// the name.
const char* editionSuffix(uint32_t edition) {
    static const char* const kEditions[] = {
        nullptr,
        " Ultimate",
        " Home Basic",
        " Home Premium",
        " Enterprise",
        " Home Basic N",
        " Business",
        " Server Standard",
        " Datacenter",
        " Small Business Server",
        " Enterprise",
        " Starter",
        " Datacenter (core)",
        " Server Standard (core)",
        " Enterprise (core)",
        " Enterprise for Itanium",
        " Business N",
        " Web Server",
        " Cluster Server",
        nullptr,
        " Storage Server Express",
        " Storage Server Standard",
        " Storage Server Workgroup",
        " Storage Server Enterprise",
        " for Windows Essential Server Solutions",
        " Small Business Server Premium",
        " Home Premium N",
        " Enterprise N",
        " Ultimate N",
        " Web Server (core)",
        " Essential Business Server Management Server",
        " Essential Business Server Security Server",
        " Essential Business Server Messaging Server",
        " Server Foundation",
        nullptr,
        " for Windows Essential Server Solutions (without Hyper-V)",
        " Server Standard (without Hyper-V)",
        " Server Datacenter (without Hyper-V)",
        " Server Enterprise (without Hyper-V)",
        " Server Datacenter (without Hyper-V) (core)",
        " Server Standard (without Hyper-V) (core)",
        " Server Enterprise (without Hyper-V) (core)",
        " Hyper-V Server",
        " Storage Server Express (core)",
        " Storage Server Standard (core)",
        " Storage Server Workgroup (core)",
        " Storage Server Enterprise (core)",
        " Starter N",
        " Professional",
        " Professional N",
    };
    // The array covers 0 to 49. The unsigned comparison guards the read, and the few higher
    // numbers are matched one by one instead of padding the table.
    if (edition < sizeof kEditions / sizeof kEditions[0]) return kEditions[edition];
    switch (edition) {
        case 56:
            return " MultiPoint Server";
        case 57:
            return " MultiPoint Server (core)";
        case 63:
            return " Small Business Server Premium (core)";
        case 64:
            return " Cluster Server (without Hyper-V)";
        default:
            return nullptr;
    }
}

bool hasSuite(const VersionRecord& v, uint32_t bit) {
    return (v.suiteMask & bit) != 0;
}

bool isWorkstation(const VersionRecord& v) {
    return v.productKind == VersionRecord::Workstation;
}

// The base name after "Windows ", with the edition details of the full form when `full`.
void appendNtFiveName(String& name, const VersionRecord& v, bool full) {
    switch (v.minor) {
        case 0:
            name.append("2000");
            if (!full) return;
            // One edition is chosen and the first match wins, so a server with both suite bits set
            // becomes "Advanced Server", not "Datacenter Server".
            if (isWorkstation(v))
                name.append(" Professional");
            else if (hasSuite(v, VersionRecord::SuiteEnterprise))
                name.append(" Advanced Server");
            else if (hasSuite(v, VersionRecord::SuiteDatacenter))
                name.append(" Datacenter Server");
            else
                name.append(" Server");
            return;
        case 1:
            name.append("XP");
            if (!full) return;
            // Home or Professional is one choice, but the tests after it are independent and add
            // up: a tablet without the personal bit gives "XP Professional Tablet PC".
            name.append(hasSuite(v, VersionRecord::SuitePersonal) ? " Home" : " Professional");
            if (hasSuite(v, VersionRecord::SuiteEmbedded)) name.append(" Embedded");
            if (v.mediaCenter) name.append(" Media Center");
            if (v.starter) name.append(" Starter");
            if (v.tabletPc) name.append(" Tablet PC");
            return;
        case 2:
            // Version 5.2 covers both the 64-bit XP workstation and Server 2003, so this case must
            // be split off first. osNameOf adds " x64" to the full form later, giving "Windows XP
            // Professional x64".
            if (isWorkstation(v) && v.is64Bit) {
                name.append(full ? "XP Professional" : "XP");
                return;
            }
            name.append(hasSuite(v, VersionRecord::SuiteStorageServer) ? "Storage Server 2003"
                                                                       : "Server 2003");
            if (!full) return;
            if (v.serverR2) name.append(" R2");
            // These bits are not exclusive: an R2 server with the Enterprise and Blade bits
            // becomes "Server 2003 R2 Enterprise Web".
            if (hasSuite(v, VersionRecord::SuiteEnterprise)) name.append(" Enterprise");
            if (hasSuite(v, VersionRecord::SuiteDatacenter)) name.append(" Datacenter");
            if (hasSuite(v, VersionRecord::SuiteBlade)) name.append(" Web");
            if (hasSuite(v, VersionRecord::SuiteComputeServer)) name.append(" Compute Cluster");
            return;
        default:
            name.appendFormat("NT 5.%u", v.minor);
            return;
    }
}

void appendNtSixName(String& name, const VersionRecord& v, bool full) {
    // Only 6.0 and 6.1 have names here; 6.2 becomes "NT 6.2", and osNameOf may still append an
    // edition to it.
    if (v.minor > 1) {
        name.appendFormat("NT 6.%u", v.minor);
        return;
    }
    if (isWorkstation(v)) {
        if (v.minor == 0) {
            name.append("Vista");
            if (full && v.edition == 0 && hasSuite(v, VersionRecord::SuitePersonal)) name.append(" Home");
        } else {
            name.append("7");
        }
        return;
    }
    name.append(v.minor == 0 ? "Server 2008" : "Server 2008 R2");
    // The suite bits speak only when the edition number is 0, for which editionSuffix returns
    // null. Otherwise an Enterprise server could end up as "Server 2008 Enterprise Enterprise".
    if (full && v.edition == 0) {
        if (hasSuite(v, VersionRecord::SuiteDatacenter)) name.append(" Datacenter");
        if (hasSuite(v, VersionRecord::SuiteEnterprise)) name.append(" Enterprise");
    }
}

}  // namespace

// Sorts a version record into one family, testing platform, then major, then minor. Combinations
// it does not list, such as NT 6.2, end as OsOther.
uint32_t osFamilyOf(const VersionRecord& v) {
    switch (v.platform) {
        case VersionRecord::Win32s:
            return OsWin32s;
        case VersionRecord::Windows9x:
            if (v.major != 4) return OsOther;
            // Minor numbers are read as ranges: 0 to 9 is 95, 10 to 89 is 98, and 90 up is ME.
            if (v.minor < 10) return OsWindows95;
            return v.minor < 90 ? OsWindows98 : OsWindowsMe;
        case VersionRecord::WindowsNT:
            if (v.major <= 3) return OsNt3;
            if (v.major == 4) return OsNt4;
            if (v.major == 5) {
                if (v.minor == 0) return OsWindows2000;
                if (v.minor == 1) return OsWindowsXp;
                if (v.minor == 2) return OsServer2003;
                return OsOther;
            }
            if (v.major == 6 && v.minor <= 1) {
                if (!isWorkstation(v)) return OsServer2008;
                return v.minor == 0 ? OsVista : OsWindows7;
            }
            return OsOther;
        default:
            return OsOther;
    }
}

// Builds the name left to right: base name, edition, " x64", service pack. A 64-bit workstation
// 6.1 with edition 48 and "Service Pack 1" gives "Windows 7 Professional x64 Service Pack 1"; with
// OsNameShort it is "Windows 7 Service Pack 1", since the two options act independently.
String osNameOf(const VersionRecord& v, uint32_t options) {
    const bool full = !(options & OsNameShort);
    String name("Windows ");
    switch (v.platform) {
        case VersionRecord::Win32s:
            name.appendFormat("%u.%u", v.major, v.minor);
            break;
        case VersionRecord::Windows9x:
            if (v.major != 4) {
                name.appendFormat("9x %u.%u", v.major, v.minor);
            } else if (v.minor < 10) {
                name.append("95");
                if (full && v.build == 1111) name.append(" OSR2");
            } else if (v.minor >= 90) {
                name.append("ME");
            } else {
                name.append("98");
                if (full && v.build == 2222) name.append(" SE");
            }
            break;
        // Platforms other than the two above are named as NT, so an unknown one still gets a name
        // while osFamilyOf answers OsOther.
        default:
            if (v.major == 5)
                appendNtFiveName(name, v, full);
            else if (v.major == 6)
                appendNtSixName(name, v, full);
            else
                name.appendFormat("NT %u.%u", v.major, v.minor);
            break;
    }
    if (full) {
        // Edition numbers are used only from major version 6 on; for 5.0 to 5.2 the edition was
        // already named with the base name.
        const char* suffix = v.major > 5 ? editionSuffix(v.edition) : nullptr;
        if (suffix) name.append(suffix);
        if (v.is64Bit) name.append(" x64");
    }
    // The emptiness test also protects the read of the first character below, and a space is added
    // only if the text brings none.
    if (!(options & OsNameNoServicePack) && !v.servicePack.empty()) {
        if (v.servicePack[0] != ' ') name.appendChar(' ');
        name.append(v.servicePack);
    }
    // The service pack text is copied as given, so blanks at its end are cut here.
    name.trimRight();
    return name;
}

}  // namespace halvorn
