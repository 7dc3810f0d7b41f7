// Reading the decoded setup script into the run's settings, record lists and language table, and
// the texts of the current language.
#pragma once

#include <functional>

#include "core/string.h"
#include "format/language_strings.h"
#include "format/script_records.h"
#include "format/script_settings.h"
#include "format/script_stream.h"
#include "startup/background_settings.h"

namespace halvorn {

// What the script gives the run, as read and processed.
struct SetupScript {
    ScriptSettings settings;
    ScriptRecords records;
    // Option bit 48 was set in the script (it is cleared where the system is not 64-bit, but the
    // request is remembered so the install driver can refuse it with language string 81).
    bool install64BitRequested = false;
    // File-system redirection was switched off for the run; `redirectionCookie` switches it on.
    bool redirectionOff = false;
    void* redirectionCookie = nullptr;
};

struct Session;

// Called after the reader's own processing of a step, for what the layers above do at that moment
// (the install driver creates the background window after the title items).
using ScriptStepObserver = std::function<void(ScriptStep)>;

// Reads items 1 to 55 with their checks, defaults and processing (automatic mode, the product
// name of /n:, SharedPath, ProductStartMenu, DefaultInstallDir with "<os>", "<master>" and
// registry references, the 64-bit switch, the variables later texts are expanded with, the
// background window's settings, which are redrawn once all are read). A failed check ends the
// run through ReportCorruptInstaller.
void readScriptSettings(Session& session, ScriptReader& reader, const ScriptStepObserver& observer = {});
// Reads items 56 to 66: the record lists, the language table (its current language the last one
// named "English") and the end marker.
void readScriptRecords(Session& session, ScriptReader& reader);

// The text of the current language for a string id with "<product>", "<description>" and "<os>"
// replaced; "" when the table has no such text (always before the table has been read).
String LanguageString(Session& session, StringId id);

// The background window's settings as the script gives them (the bitmap is loaded and checked
// here; one that fails is left out).
void takeBackgroundSettings(BackgroundSettings& background, const ScriptSettings& s);

// The pure defaults of the settings, given the folders they are resolved against.
String defaultSharedPath(const ScriptSettings& s, const String& productName, String commonFiles);
String defaultStartMenu(const ScriptSettings& s, const String& productName);
// `DefaultInstallDir` after "<os>" (replaced by `windowsDir`) and, through `expand`, the
// variables; made absolute against `programFiles` unless it is "<master>" or a registry reference.
String defaultInstallDir(const ScriptSettings& s, const String& productName, const String& windowsDir,
                         String programFiles, const std::function<void(String&)>& expand);

}  // namespace halvorn
