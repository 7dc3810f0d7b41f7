// The installer's command-line switches and the rules for cutting a command line into atoms.
#pragma once

#include "core/string.h"
#include "startup/exit_codes.h"

namespace halvorn {

// What the switches set. Each switch given twice replaces the earlier value.
struct CommandLineOptions {
    bool automaticMode = false;
    bool uninstallMode = false;
    String uninstallName;
    String installDir;
    String productName;
    String launchProgram;
    String batchAdditions[3];  // /b1: /b2: /b3: — appended to the pre-, post- and exit batches
    // /e: the exit codes deployment tools read instead of the program's own.
    ExitCodes exitCodes = ExitCodes::Classic;
};

// The outcome of parsing: either options, or the message the usage text starts with.
struct CommandLineResult {
    bool ok = true;
    String usageMessage;
    CommandLineOptions options;
};

// At most this many atoms are looked at; the rest of a longer command line is ignored.
constexpr int kMaxCommandLineAtoms = 19;

// Removes one atom from the front of `remaining` and returns it. Quoted runs keep their quotes
// inside the atom; two adjacent quotes inside a run stand for one quote character.
String NextCommandLineAtom(String& remaining);

// Parses the command-line tail (the text after the program name).
CommandLineResult parseCommandLine(const String& tail);

// The usage text: the message, then the program's file name in the synopsis.
String usageText(const char* message, const char* programFileName);

// The installer's own file as the full command line names it: the quoted first token or the text
// before the first space, with "EXE" added when it has no extension. Empty when the line is blank.
String ownFileFromCommandLine(const String& fullCommandLine);

}  // namespace halvorn
