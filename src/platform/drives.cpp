// Drive kinds from the system's drive type, and the storage bus of a removable drive through the
// storage property query.
#include "platform/drives.h"

#include <windows.h>
// After windows.h, which it builds on.
#include <winioctl.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/path.h"
#include "platform/library.h"
#include "platform/system_errors.h"
#include "platform/unique_handle.h"

namespace halvorn::platform {
namespace {

String driveRoot(char letter) {
    return String::formatted("%c:\\", letter);
}

// The system's device-control call, looked up at run time; false with ErrorNotImplemented when it
// is missing.
bool deviceControl(HANDLE device, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
                   DWORD& returned) {
    using DeviceIoControlFn =
        BOOL(WINAPI*)(HANDLE, DWORD, LPVOID, DWORD, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
    auto control = reinterpret_cast<DeviceIoControlFn>(systemFunction("kernel32.dll", "DeviceIoControl"));
    returned = 0;
    if (!control) {
        SetLastError(ErrorNotImplemented);
        return false;
    }
    return control(device, code, const_cast<void*>(in), inSize, out, outSize, &returned, nullptr) != 0;
}

// The volume's device, for questions only: `access` 0 asks for no rights at all.
UniqueFileHandle openVolume(const String& device, DWORD access) {
    HANDLE h = CreateFileA(device.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    return UniqueFileHandle(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

}  // namespace

bool driveExists(const String& path) {
    const char letter = driveLetter(path);
    return letter != '\0' && GetDriveTypeA(driveRoot(letter).c_str()) > DRIVE_NO_ROOT_DIR;
}

uint32_t driveKind(const String& path) {
    String root;
    const char letter = driveLetter(path);
    if (letter) {
        root = driveRoot(letter);
    } else if (path.startsWith("\\\\")) {
        // A share's root: \\server\share\ .
        const int32_t share = path.find('\\', 2);
        const int32_t end = share < 0 ? -1 : path.find('\\', share + 1);
        root = (end < 0 ? path : path.substr(0, end)) + "\\";
    } else {
        return 0;
    }
    switch (GetDriveTypeA(root.c_str())) {
        case DRIVE_REMOVABLE:
            return DriveKnown | DriveRemovable;
        case DRIVE_FIXED:
            return DriveKnown | DriveFixed;
        case DRIVE_REMOTE:
            return DriveKnown | DriveNetwork;
        case DRIVE_CDROM:
            return DriveKnown | DriveRemovable | DriveCdRom;
        case DRIVE_RAMDISK:
            return DriveKnown | DriveRamDisk;
        default:
            return 0;
    }
}

bool isNetworkDrive(const String& path) {
    return (driveKind(path) & DriveNetwork) != 0;
}

bool isRemovableDrive(const String& path) {
    return (driveKind(path) & DriveRemovable) != 0;
}

bool isUsbRemovableDrive(char driveLetterValue) {
    const char letter = asciiUpper(driveLetterValue);
    constexpr uint32_t kTold = DriveFixed | DriveRemovable | DriveCdRom | DriveNetwork;
    if ((driveKind(String::formatted("%c:", letter)) & kTold) != DriveRemovable) return false;
    const String device = String::formatted("\\\\.\\%c:", letter);
    UniqueFileHandle volume = openVolume(device, GENERIC_READ);
    if (!volume && GetLastError() == ErrorAccessDenied) volume = openVolume(device, 0);
    // Floppy drives answer no question about their bus; any other removable drive that cannot
    // be asked is most likely a card reader or stick.
    if (!volume) return letter != 'A' && letter != 'B';

    STORAGE_PROPERTY_QUERY query{};
    query.PropertyId = StorageDeviceProperty;
    query.QueryType = PropertyStandardQuery;
    // The descriptor is followed by the device's texts; the answer grows until they fit.
    constexpr size_t kAnswerStep = 4096;
    constexpr size_t kAnswerLimit = 81920;
    std::vector<uint8_t> answer(kAnswerStep);
    DWORD returned = 0;
    bool ok = false;
    for (;;) {
        ok = deviceControl(volume.get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, answer.data(),
                           static_cast<DWORD>(answer.size()), returned);
        if (ok || GetLastError() != ErrorInsufficientBuffer || answer.size() + kAnswerStep > kAnswerLimit)
            break;
        answer.resize(answer.size() + kAnswerStep);
    }
    if (!ok) return false;
    const auto* descriptor = reinterpret_cast<const STORAGE_DEVICE_DESCRIPTOR*>(answer.data());
    const DWORD usable = std::min<DWORD>(descriptor->Size, returned);
    constexpr DWORD kThroughBusType =
        offsetof(STORAGE_DEVICE_DESCRIPTOR, BusType) + sizeof(STORAGE_DEVICE_DESCRIPTOR::BusType);
    return usable >= kThroughBusType && descriptor->BusType == BusTypeUsb;
}

}  // namespace halvorn::platform
