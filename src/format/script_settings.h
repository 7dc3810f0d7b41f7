// The setup script's global settings (items 1 to 55 of the stream): the option word, the
// background window's texts, colours and pictures, names and folders, batches, notification
// addresses and the values of the reinstall and upgrade decisions.
//
// `fields` lists the items in stream order, once, for the reader and the writer. The checks are
// part of the list (a failed one stops reading with its code); defaults and processing that need
// the machine (folders, variables, the command line) are the stub's, done at the `ScriptStep`
// moments the list passes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/string.h"
#include "format/script_stream.h"

namespace halvorn {

// Bit numbers of the option word `ProductFlags`; bit n counts from the least significant bit.
enum class ProductFlag : int {
    RequireMinimumPreviousVersion = 0,
    UninstallerShortcut = 1,
    UninstallSupport = 2,
    ConfirmFontRemoval = 4,
    CompressedArchive = 5,
    AlwaysWriteLog = 6,
    AskInstallDir = 7,
    Automatic = 8,
    QuietUninstall = 9,
    RemoveInstallDirTree = 10,
    ReplaceNewFilesAtRestart = 11,
    EditPath = 12,
    RestartNeeded = 14,
    KeepBackgroundBitmap = 15,
    RequireMasterProduct = 16,
    ConfirmSharedRemoval = 17,
    VerifyWrites = 18,
    ClearAttributesOnRetry = 19,
    DetailedLog = 20,
    NoCancel = 21,
    NoCompletionMessage = 22,
    HidePreInstallBatch = 23,
    HidePostInstallBatch = 24,
    HideExitBatch = 25,
    HideUninstallBatch1 = 26,
    HideUninstallBatch2 = 27,
    NoReinstallQuestion = 28,
    NoBackgroundWindow = 29,
    // With CompressedArchive: the chunks are zstd frames (codec/chunk_codec.h) instead of the
    // format's own blocks. Bit 30 was unused before, so no earlier installer sets it.
    ZstdChunks = 30,
    ConfirmInstallDir = 31,
    VerifyChecksums = 32,
    UninstallerDesktopShortcut = 33,
    AskStartMenuFolder = 34,
    ShowErrorsWhenAutomatic = 35,
    CompareVersions = 36,
    NoNetworkInstallDir = 37,
    UninstallerShortcutInDataFolder = 38,
    // Chunks, entries, the header and the script carry CRC-32C checksums as well (bit 39 was unused
    // before, so no earlier installer sets it; the builder always does).
    StrongChecksums = 39,
    FullScreenBackground = 40,
    AskRestartWhenAutomatic = 41,
    FixedTitle = 42,
    NoGreeting = 43,
    WarnOldPreviousVersion = 44,
    RestartAfterUninstall = 45,
    WriteReadmeFiles = 46,
    WriteLicenseFiles = 47,
    Install64Bit = 48,
    HideFileNames = 49,
    GrantInstallDirRights = 50,
    ShowProgressDialog = 51,
    LicenseDialog2 = 52,
    ReadmeDialog2 = 53,
    KeepLogAtUninstall = 54,
    NoRemovableInstallDir = 55,
    NoUninstallOnRemovable = 56,
    OfferViewLog = 57,
    BindExecutables = 58,
    LogShortcut = 59,
    HideUpgradeBatch = 60,
    HideReinstallBatch = 61,
    OpenSharedDirRights = 62,
};

constexpr uint64_t flagBit(ProductFlag f) {
    return uint64_t{1} << static_cast<int>(f);
}
constexpr bool hasFlag(uint64_t flags, ProductFlag f) {
    return (flags & flagBit(f)) != 0;
}
// The name of an option bit ("UninstallSupport"), or null for a bit without a meaning.
const char* productFlagName(int bit);
// The bit of a name (exact case), or -1.
int productFlagBit(const char* name);

// Date and time of a file: six signed 32-bit numbers in local time; month 0 means no date, a
// negative hour no time.
struct FileStamp {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;

    bool operator==(const FileStamp&) const = default;
};

template <class IO>
void fields(IO& io, FileStamp& s) {
    io.i32(s.year);
    io.i32(s.month);
    io.i32(s.day);
    io.i32(s.hour);
    io.i32(s.minute);
    io.i32(s.second);
}

// The script's damaged-installer codes of the settings.
enum SettingsCode : int {
    kCodeStepTimeTooLong = 19,
    kCodeBlankVolumeName = 21,
    kCodeBadPatchOffset = 23,
    kCodeTooManyLicenseTexts = 24,
    kCodeTooManyReadmeTexts = 26,
    kCodeBadBitmapSize = 39,
};
constexpr int kMaxStepTime = 9999;
constexpr int32_t kMaxInfoTexts = 20;  // licence and readme texts each

// `ShortcutMode` (also stored for the uninstaller) of shortcuts for all users.
constexpr int32_t kAllUsersShortcutMode = 1;

// The settings with their initial values (those of the background window matter where the script
// leaves an item out).
struct ScriptSettings {
    uint64_t productFlags = 0;                                              // 1
    String taskbarText;                                                     // 2
    String displayTitle;                                                    // 3
    double titleSize = 1.0;                                                 // 4
    int32_t dialogPosition = 0;                                             // 5
    uint16_t minimumStepTime = 0;                                           // 6
    uint8_t shortcutMode = 0;                                               // 7
    FileStamp uninstallerStamp;                                             // 8
    String publisher;                                                       // 9
    String productName;                                                     // 10 (`DisplayName`)
    String productDescription;                                              // 11
    String sharedPath;                                                      // 12
    String productStartMenu;                                                // 13
    String displayVersion;                                                  // 14
    String defaultInstallDir;                                               // 15
    String productRegistry;                                                 // 16
    int32_t bitmapSize = 0;                                                 // 17
    int32_t stretchMode = 2;                                                // 18
    std::vector<String> licenseTexts;                                       // 19
    std::vector<String> readmeTexts;                                        // 20
    String uninstallSubdir;                                                 // 21
    String volumeBaseName;                                                  // 22
    String uninstallerName;                                                 // 23
    String uninstallName;                                                   // 24
    String installDirValue;                                                 // 25
    uint8_t pictureBorder = 1;                                              // 26
    int32_t titleColor = 0xFFFEF7;                                          // 27
    uint8_t titleShadow = 1;                                                // 28
    uint8_t titlePosition = 0;                                              // 29
    String titleFont = "Cambria Bold Italic, Times New Roman Bold Italic";  // 30
    int32_t topColor = -1;                                                  // 31
    int32_t bottomColor = -1;                                               // 32
    String backgroundBitmap;                                                // 33: empty = none
    int32_t bitmapTPI = -1;                                                 // 33, with a bitmap only
    uint8_t subtitlePosition = 0;                                           // 34: 0 = no subtitle
    int32_t subtitleColor = 0xFEFCEC;                                       // 34, with a subtitle only
    double subtitleSize = 1.0;
    String subtitleText;
    String subtitleFont = "Calibri Bold Italic, Verdana Bold Italic, Arial Bold Italic";
    String masterProductName;  // 35, option bit 16 only
    String desktopFolderName;  // 36
    String desktopFolderIcon;  // 37
    String preInstallBatch;    // 38, seven batches
    String postInstallBatch;
    String exitBatch;
    String uninstallBatch1;
    String uninstallBatch2;
    String upgradeBatch;
    String reinstallBatch;
    std::array<uint8_t, 20> reserved{};  // 39: the strong checksums with option bit 39
    uint32_t excludedSystems = 0;        // 40
    uint8_t archiveFromFile = 0;         // 41
    uint8_t adminRequirement = 0;        // 42
    String finishOpenFile;               // 43
    String finishRunProgram;             // 44
    String finishOpenItem;               // 45
    String installNotifyURL;             // 46
    String upgradeNotifyURL;             // 47
    String reinstallNotifyURL;           // 48
    String notifyURL;                    // 49
    int32_t firstVolumeId = 0;           // 50
    String warnBelowVersion;             // 51
    String installPassword;              // 52
    String minimumUpgradeVersion;        // 53
    String firewallRules;                // 54
    int32_t patchOffset = 0;             // 55, option bit 2 only
    String patchBytes;                   // 55, offset > 0 only

    bool has(ProductFlag f) const { return hasFlag(productFlags, f); }
    // `ShortcutMode` 1: shortcuts and the start-menu folder go to the folders of all users.
    bool shortcutsForAllUsers() const { return shortcutMode == kAllUsersShortcutMode; }
    // `AdminRequirement` 1: administrator rights are required; 2 or 3: recommended; any other
    // value: no requirement.
    bool requiresAdministrator() const { return adminRequirement == 1; }
    bool recommendsAdministrator() const { return adminRequirement == 2 || adminRequirement == 3; }
    // `MonoColor`: the background is one flat colour.
    bool monoColor() const { return topColor == bottomColor; }

    bool operator==(const ScriptSettings&) const = default;
};

// A counted list of texts: a 32-bit count, then that many texts (`itemName` ends in "[]").
template <class IO>
void textList(IO& io, const char* itemName, std::vector<String>& list, int32_t max, int code) {
    auto n = static_cast<int32_t>(list.size());
    io.i32(n);
    if (!io.check(n >= 0 && n <= max, code)) return;
    if constexpr (IO::kReading) {
        list.clear();
        list.resize(static_cast<size_t>(n));
    }
    for (String& t : list) io.text(itemName, t);
}

// Items 1 to 55 in stream order, each named as `halvorn inspect` lists it.
template <class IO>
void fields(IO& io, ScriptSettings& s) {
    io.u64("ProductFlags", s.productFlags);
    io.step(ScriptStep::OptionWord);
    io.text("TaskbarText", s.taskbarText);
    io.text("DisplayTitle", s.displayTitle);
    io.f64("TitleSize", s.titleSize);
    io.i32("DialogPosition", s.dialogPosition);
    io.step(ScriptStep::TitleItems);
    io.checkScriptKey();
    io.u16("MinimumStepTime", s.minimumStepTime);
    if (!io.check(s.minimumStepTime <= kMaxStepTime, kCodeStepTimeTooLong)) return;
    io.u8("ShortcutMode", s.shortcutMode);
    io.record("UninstallerStamp", s.uninstallerStamp);
    io.text("Publisher", s.publisher);
    io.text("DisplayName", s.productName);
    io.step(ScriptStep::ProductName);
    io.text("ProductDescription", s.productDescription);
    io.step(ScriptStep::Description);
    io.text("SharedPath", s.sharedPath);
    io.step(ScriptStep::SharedPath);
    io.text("ProductStartMenu", s.productStartMenu);
    io.step(ScriptStep::StartMenu);
    io.text("DisplayVersion", s.displayVersion);
    io.step(ScriptStep::DisplayVersion);
    io.text("DefaultInstallDir", s.defaultInstallDir);
    io.step(ScriptStep::DefaultInstallDir);
    io.text("ProductRegistry", s.productRegistry);
    io.i32("BitmapSize", s.bitmapSize);
    if (!io.check(s.bitmapSize >= 0 && s.bitmapSize <= 100, kCodeBadBitmapSize)) return;
    io.i32("StretchMode", s.stretchMode);
    textList(io, "LicenseTexts[]", s.licenseTexts, kMaxInfoTexts, kCodeTooManyLicenseTexts);
    if (!io.ok()) return;
    textList(io, "ReadmeTexts[]", s.readmeTexts, kMaxInfoTexts, kCodeTooManyReadmeTexts);
    if (!io.ok()) return;
    io.text("UninstallSubdir", s.uninstallSubdir);
    io.step(ScriptStep::UninstallSubdir);
    io.text("VolumeBaseName", s.volumeBaseName);
    if (!io.check(!s.volumeBaseName.isBlank(), kCodeBlankVolumeName)) return;
    io.text("UninstallerName", s.uninstallerName);
    io.text("UninstallName", s.uninstallName);
    io.step(ScriptStep::UninstallName);
    io.text("InstallDirValue", s.installDirValue);
    io.u8("PictureBorder", s.pictureBorder);
    io.color("TitleColor", s.titleColor);
    io.u8("TitleShadow", s.titleShadow);
    io.u8("TitlePosition", s.titlePosition);
    io.text("TitleFont", s.titleFont);
    io.color("TopColor", s.topColor);
    io.color("BottomColor", s.bottomColor);
    auto bitmapLength = static_cast<int32_t>(s.backgroundBitmap.length());
    io.i32("BackgroundBitmapLength", bitmapLength);
    if (bitmapLength > 0) {
        io.bytes("BackgroundBitmap", s.backgroundBitmap, bitmapLength);
        io.i32("BitmapTPI", s.bitmapTPI);
    }
    io.u8("SubtitlePosition", s.subtitlePosition);
    if (s.subtitlePosition != 0) {
        io.color("SubtitleColor", s.subtitleColor);
        io.f64("SubtitleSize", s.subtitleSize);
        io.text("SubtitleText", s.subtitleText);
        io.text("SubtitleFont", s.subtitleFont);
    }
    if (s.has(ProductFlag::RequireMasterProduct)) io.text("MasterProductName", s.masterProductName);
    io.text("DesktopFolderName", s.desktopFolderName);
    io.blob("DesktopFolderIcon", s.desktopFolderIcon);
    io.text("PreInstallBatch", s.preInstallBatch);
    io.text("PostInstallBatch", s.postInstallBatch);
    io.text("ExitBatch", s.exitBatch);
    io.text("UninstallBatch1", s.uninstallBatch1);
    io.text("UninstallBatch2", s.uninstallBatch2);
    io.text("UpgradeBatch", s.upgradeBatch);
    io.text("ReinstallBatch", s.reinstallBatch);
    io.step(ScriptStep::Reserved);
    io.raw("Reserved", s.reserved.data(), s.reserved.size());
    io.u32("ExcludedSystems", s.excludedSystems);
    io.u8("ArchiveFromFile", s.archiveFromFile);
    io.u8("AdminRequirement", s.adminRequirement);
    io.text("FinishOpenFile", s.finishOpenFile);
    io.text("FinishRunProgram", s.finishRunProgram);
    io.text("FinishOpenItem", s.finishOpenItem);
    io.text("InstallNotifyURL", s.installNotifyURL);
    io.text("UpgradeNotifyURL", s.upgradeNotifyURL);
    io.text("ReinstallNotifyURL", s.reinstallNotifyURL);
    io.text("NotifyURL", s.notifyURL);
    io.i32("FirstVolumeId", s.firstVolumeId);
    io.text("WarnBelowVersion", s.warnBelowVersion);
    io.text("InstallPassword", s.installPassword);
    io.text("MinimumUpgradeVersion", s.minimumUpgradeVersion);
    io.text("FirewallRules", s.firewallRules);
    if (s.has(ProductFlag::UninstallSupport)) {
        io.i32("UninstallerPatchOffset", s.patchOffset);
        const int64_t fileLength = io.fileLength();
        if (!io.check(s.patchOffset >= 0 && (fileLength < 0 || s.patchOffset <= fileLength),
                      kCodeBadPatchOffset))
            return;
        if (s.patchOffset > 0) {
            auto patchLength = static_cast<int32_t>(s.patchBytes.length());
            io.i32(patchLength);
            io.bytes("UninstallerPatch", s.patchBytes, patchLength);
        }
    }
}

// Reads items 1 to 55 (false when a check failed; the reader holds the code). No defaults are
// applied: that is the stub's processing.
bool readSettings(ScriptReader& reader, ScriptSettings& settings);
void writeSettings(ScriptWriter& writer, const ScriptSettings& settings);

}  // namespace halvorn
