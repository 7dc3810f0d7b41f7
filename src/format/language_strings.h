// The string ids of the language table: what each text of a language is for. The stub shows a text
// by its id (`LanguageString`); the builder's language tables (lang/*.toml) key their texts by it.
#pragma once

#include <optional>
#include <string_view>

namespace halvorn {

// Every id the program uses; 60 has no use. "%s", "%d" and "%c" say what a text is filled with.
enum class StringId : int {
    DefaultTitle = 0,               // Fallback of the background window's title
    Greeting = 1,                   // Text of the greeting dialog
    ReinstallCaption = 2,           // Caption of the reinstall question
    AlreadyInstalled = 3,           // First sentence of the reinstall question without version comparison
    SameVersionInstalled = 4,       // ... with the same version installed
    OlderVersionInstalled = 5,      // ... with an older version installed (an upgrade)
    NewerVersionInstalled = 6,      // ... with a newer version installed
    InstallOverQuestion = 7,        // Closing sentence of the reinstall question
    InstallingStatus = 8,           // Status text when the installation proper begins
    VersionTooOld = 9,              // The previous version is too old to install over
    UninstallProblems = 10,         // Report of an uninstallation with problems (%s: the problems)
    DirectoryPrompt = 11,           // Prompt of the directory dialog and its folder browser
    MasterProductMissing = 12,      // The product this one extends is missing (%s: its name)
    DamagedInstaller = 13,          // The damaged-installer message (%d: the code)
    InvalidDirectory = 14,          // Invalid installation directory
    UninstallResultCaption = 15,    // Caption of the uninstallation result
    DriveNotAvailable = 16,         // Drive not available (%c: the drive letter)
    DriveRootDirectory = 17,        // A drive's root is not an installation directory
    ProgramFilesDirectory = 18,     // The program files folder itself is not one either (%s)
    NotEnoughSpace = 19,            // Not enough disk space (%s needed, %c drive, %s free)
    QuestionCaption = 20,           // Caption of questions and warnings
    ErrorCaption = 21,              // Caption of error messages
    ConfirmExistingDirectory = 22,  // Confirmation of an existing installation directory (%s)
    ConfirmNewDirectory = 23,       // Confirmation of a new installation directory (%s)
    DirectoryCaption = 24,          // Caption of that confirmation and of the directory dialog
    CannotCreateFolder = 25,        // Prefix of a folder that cannot be created
    InsertDisk = 26,                // Volume question (%d: the volume, %c: the drive letter)
    NextDiskCaption = 27,           // Caption of the volume question
    CancelQuestion = 28,            // Whether to cancel the installation
    UnpackingStatus = 29,           // Status text of the file phase
    WrongDisk = 30,                 // Prefix of the volume question after a wrong or damaged volume
    CouldNotWrite = 31,             // Prefix of a file that cannot be written
    ShortcutsStatus = 32,           // Status text after the component registration
    UninstallShortcutName = 33,     // Name of the uninstaller's shortcut
    UninstallComplete = 34,         // The product has been removed
    RemoveSharedFileCaption = 35,   // Caption of the shared-file question
    FinishingStatus = 36,           // Status text after the uninstall registration
    RestartQuestion = 37,           // Restart question at the end of an installation
    ShortcutNamePattern = 38,       // Name of a shortcut without one (%s: the target's file name)
    InstallProgressText = 39,       // Text of the progress dialog when installing
    ViewProblemLogQuestion = 40,    // Installed with problems: read the log? (%s: its path)
    InstallProblemsCaption = 41,    // Caption of that question
    InstallComplete = 42,           // Completion message
    InstallCompleteCaption = 43,    // Completion sentence, also the summary's caption
    LicenseCaption = 44,            // Caption of the licence dialog
    AgreeButton = 45,               // The licence dialog's forward button
    DeclineButton = 46,             // The licence dialog's decline button
    LicensePrompt = 47,             // Prompt of the licence dialog
    NextButton = 48,                // Label of the forward button
    CancelButton = 49,              // Label of the Cancel button
    ReadmeCaption = 50,             // Caption of the readme dialog
    ReadmePrompt = 51,              // Prompt of the readme dialog
    BrowseButton = 52,              // Label of the browse button
    UninstallQuestion = 53,         // Whether to remove the product
    InstallingCaption = 54,         // Progress caption when installing; status text of the archive check
    UninstallingCaption = 55,       // Progress caption when uninstalling
    RemoveFontQuestion = 56,        // Whether to remove a font (%s: its name)
    RemoveFontCaption = 57,         // Caption of that question
    CouldNotDelete = 58,            // Prefix of a file that cannot be deleted
    RemoveSharedFileQuestion = 59,  // Whether to remove a shared file no one uses (%s: its path)
    SystemNotSupported = 61,        // The running system is excluded (%s: its name)
    CheckingStatus = 62,            // Status text of reading the archive
    LanguageLicense = 63,           // Licence text of the language, shown before the script's licence texts
    LanguageReadme = 64,            // Readme text of the language, shown before the script's readme texts
    GreetingCaption = 65,           // Caption of the greeting dialog
    NetworkDirectory = 66,          // A network folder is not an installation directory
    RemovingFontsStatus = 67,       // Uninstaller status texts
    RemovingFilesStatus = 68,
    RemovingRegistryStatus = 69,
    RemovingAssociationsStatus = 70,
    UninstallProgressText = 71,     // Text of the progress dialog when uninstalling
    OldVersionWarning = 72,         // Previous version older than WarnBelowVersion
    DirectoryNotWritable = 73,      // Files cannot be created in the directory (%s)
    UninstallRestartQuestion = 74,  // Restart question at the end of an uninstallation
    PasswordCaption = 75,           // Caption of the password dialog
    PasswordPrompt = 76,            // Prompt of the password dialog
    AdminRequired = 77,             // Administrator rights are required
    AdminRecommended = 78,          // Administrator rights are recommended
    YesButton = 79,                 // Label of the Yes button of message boxes
    NoButton = 80,                  // Label of the No button of message boxes
    Needs64BitWindows = 81,         // The product needs 64-bit Windows
    LanguagePrompt = 82,            // Prompt of the language dialog
    OpenFileOffer = 83,             // Summary offer for FinishOpenFile
    RunProgramOffer = 84,           // Summary offer for FinishRunProgram
    ViewLogOffer = 85,              // Summary offer to view the installation log
    LogShortcutName = 86,           // Name of the installation log's shortcut
    OpenItemOffer = 87,             // Summary offer for FinishOpenItem
    StartMenuPrompt = 88,           // Prompt of the start-menu dialog and its folder browser
    StartMenuCaption = 89,          // Caption of the start-menu dialog
    InstallButton = 90,             // Forward button of the last wizard page before installing
    NotEnoughSpaceAutomatic = 91,   // Not enough disk space in automatic mode: the run ends (as 19)
};

// The highest id in use.
constexpr StringId kLastStringId = StringId::NotEnoughSpaceAutomatic;

// The enumerator's name ("DamagedInstaller"), or null for a number that is no StringId.
const char* stringIdName(StringId id);
// The id of a name (exact case).
std::optional<StringId> stringIdNamed(std::string_view name);

}  // namespace halvorn
