// Option bit names and the settings' reading and writing.
#include "format/script_settings.h"

#include <cstring>

namespace halvorn {
namespace {

// Translates option bits to their names and back through one table, and moves the global settings
// between the script stream and ScriptSettings. Both lookups scan the same table, so a name found
// for a bit leads back to that bit. Reading and writing both go through the `fields` template in
// the header, so the item order has a single source and the two directions cannot drift apart.
struct FlagName {
    ProductFlag flag;
    const char* name;
};

// Each name must match its enumerator and stay unique, since the lookup by name returns the first
// match. The position in the table is not the bit number: bits 3 and 13 have no entry, so
// ConfirmFontRemoval, bit 4, stands at index 3. A flag added to the enum has no name until it gets
// a row here.
constexpr FlagName kFlagNames[] = {
    {ProductFlag::RequireMinimumPreviousVersion, "RequireMinimumPreviousVersion"},
    {ProductFlag::UninstallerShortcut, "UninstallerShortcut"},
    {ProductFlag::UninstallSupport, "UninstallSupport"},
    {ProductFlag::ConfirmFontRemoval, "ConfirmFontRemoval"},
    {ProductFlag::CompressedArchive, "CompressedArchive"},
    {ProductFlag::AlwaysWriteLog, "AlwaysWriteLog"},
    {ProductFlag::AskInstallDir, "AskInstallDir"},
    {ProductFlag::Automatic, "Automatic"},
    {ProductFlag::QuietUninstall, "QuietUninstall"},
    {ProductFlag::RemoveInstallDirTree, "RemoveInstallDirTree"},
    {ProductFlag::ReplaceNewFilesAtRestart, "ReplaceNewFilesAtRestart"},
    {ProductFlag::EditPath, "EditPath"},
    {ProductFlag::RestartNeeded, "RestartNeeded"},
    {ProductFlag::KeepBackgroundBitmap, "KeepBackgroundBitmap"},
    {ProductFlag::RequireMasterProduct, "RequireMasterProduct"},
    {ProductFlag::ConfirmSharedRemoval, "ConfirmSharedRemoval"},
    {ProductFlag::VerifyWrites, "VerifyWrites"},
    {ProductFlag::ClearAttributesOnRetry, "ClearAttributesOnRetry"},
    {ProductFlag::DetailedLog, "DetailedLog"},
    {ProductFlag::NoCancel, "NoCancel"},
    {ProductFlag::NoCompletionMessage, "NoCompletionMessage"},
    {ProductFlag::HidePreInstallBatch, "HidePreInstallBatch"},
    {ProductFlag::HidePostInstallBatch, "HidePostInstallBatch"},
    {ProductFlag::HideExitBatch, "HideExitBatch"},
    {ProductFlag::HideUninstallBatch1, "HideUninstallBatch1"},
    {ProductFlag::HideUninstallBatch2, "HideUninstallBatch2"},
    {ProductFlag::NoReinstallQuestion, "NoReinstallQuestion"},
    {ProductFlag::NoBackgroundWindow, "NoBackgroundWindow"},
    {ProductFlag::ZstdChunks, "ZstdChunks"},
    {ProductFlag::ConfirmInstallDir, "ConfirmInstallDir"},
    {ProductFlag::VerifyChecksums, "VerifyChecksums"},
    {ProductFlag::UninstallerDesktopShortcut, "UninstallerDesktopShortcut"},
    {ProductFlag::AskStartMenuFolder, "AskStartMenuFolder"},
    {ProductFlag::ShowErrorsWhenAutomatic, "ShowErrorsWhenAutomatic"},
    {ProductFlag::CompareVersions, "CompareVersions"},
    {ProductFlag::NoNetworkInstallDir, "NoNetworkInstallDir"},
    {ProductFlag::UninstallerShortcutInDataFolder, "UninstallerShortcutInDataFolder"},
    {ProductFlag::StrongChecksums, "StrongChecksums"},
    {ProductFlag::FullScreenBackground, "FullScreenBackground"},
    {ProductFlag::AskRestartWhenAutomatic, "AskRestartWhenAutomatic"},
    {ProductFlag::FixedTitle, "FixedTitle"},
    {ProductFlag::NoGreeting, "NoGreeting"},
    {ProductFlag::WarnOldPreviousVersion, "WarnOldPreviousVersion"},
    {ProductFlag::RestartAfterUninstall, "RestartAfterUninstall"},
    {ProductFlag::WriteReadmeFiles, "WriteReadmeFiles"},
    {ProductFlag::WriteLicenseFiles, "WriteLicenseFiles"},
    {ProductFlag::Install64Bit, "Install64Bit"},
    {ProductFlag::HideFileNames, "HideFileNames"},
    {ProductFlag::GrantInstallDirRights, "GrantInstallDirRights"},
    {ProductFlag::ShowProgressDialog, "ShowProgressDialog"},
    {ProductFlag::LicenseDialog2, "LicenseDialog2"},
    {ProductFlag::ReadmeDialog2, "ReadmeDialog2"},
    {ProductFlag::KeepLogAtUninstall, "KeepLogAtUninstall"},
    {ProductFlag::NoRemovableInstallDir, "NoRemovableInstallDir"},
    {ProductFlag::NoUninstallOnRemovable, "NoUninstallOnRemovable"},
    {ProductFlag::OfferViewLog, "OfferViewLog"},
    {ProductFlag::BindExecutables, "BindExecutables"},
    {ProductFlag::LogShortcut, "LogShortcut"},
    {ProductFlag::HideUpgradeBatch, "HideUpgradeBatch"},
    {ProductFlag::HideReinstallBatch, "HideReinstallBatch"},
    {ProductFlag::OpenSharedDirRights, "OpenSharedDirRights"},
};

}  // namespace

// The result points to a string literal, so it stays valid for the whole run and must not be
// freed. Bits 3, 13 and 63, negative numbers and anything above 63 give null, so callers must test
// before using the text.
const char* productFlagName(int bit) {
    for (const FlagName& f : kFlagNames)
        if (static_cast<int>(f.flag) == bit) return f.name;
    return nullptr;
}

int productFlagBit(const char* name) {
    // strcmp must not be given a null pointer, so null is answered like an unknown name. Bit 0 is
    // a real flag, which is why failure is -1 and not 0.
    if (!name) return -1;
    for (const FlagName& f : kFlagNames)
        if (std::strcmp(f.name, name) == 0) return static_cast<int>(f.flag);
    return -1;
}

// Step handlers set on the reader run during this call, while later items still hold their earlier
// values. After a failure the items read so far stay in `settings`. Items the script leaves out,
// such as the subtitle fields when SubtitlePosition is 0, are not touched, so pass a freshly
// constructed object to get the initial values there.
bool readSettings(ScriptReader& reader, ScriptSettings& settings) {
    fields(reader, settings);
    return reader.ok();
}

void writeSettings(ScriptWriter& writer, const ScriptSettings& settings) {
    // The cast is needed because `fields` takes a non-const reference to serve the reader too.
    fields(writer, const_cast<ScriptSettings&>(settings));  // the writer only reads the fields
}

}  // namespace halvorn
