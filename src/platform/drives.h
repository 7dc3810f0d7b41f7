// What the system says a drive is: its kind from the drive type, and for a removable drive
// whether it sits on the USB bus.
#pragma once

#include <cstdint>

#include "core/string.h"

namespace halvorn::platform {

enum DriveKindBits : uint32_t {
    DriveKnown = 0x1,  // set for every drive the system names a kind for
    DriveFixed = 0x2,
    DriveRemovable = 0x4,
    DriveCdRom = 0x8,  // also removable
    DriveRamDisk = 0x10,
    DriveNetwork = 0x20,
};

// True when the path starts with a drive letter whose drive has a root folder.
bool driveExists(const String& path);
// The kind of the drive of "C:..." or of the share of "\\server\share..."; 0 for any other path
// and for a drive the system cannot tell.
uint32_t driveKind(const String& path);
bool isNetworkDrive(const String& path);
bool isRemovableDrive(const String& path);

// A plain removable drive (no CD-ROM) that reports USB as its storage bus. A removable drive
// that cannot be asked counts as one, unless it is a floppy drive (A: or B:).
bool isUsbRemovableDrive(char driveLetter);

}  // namespace halvorn::platform
