// The text side of running a product's batch: the preamble of SET lines that describes the
// installation, the batch file's content, the command line of the command interpreter, and how
// captured output joins the operation log. No system calls; the batch runner supplies the values.
#pragma once

#include "core/string.h"

namespace halvorn {

// The values of the preamble, one per SET line, in the order the lines are written.
struct BatchValues {
    String folder;  // InstallDir, and InstallDrive from it
    String uninstallDir;
    String sharedDir;
    String installerPath;  // InstallerFilepath, and InstallerDir, InstallerFilename, InstallerDrive from it
    String systemDir;
    String deviceDir;
    String mediaDir;
    String favoritesDir;
    String favoritesAllDir;
    String fontDir;
    String desktopDir;
    String desktopAllDir;
    String documentDir;
    String documentAllDir;
    String programsDir;
    String startMenuDir;
    String startMenuAllDir;
    String smProgramsDir;
    String smProgramsAllDir;
    String startupDir;
    String startupAllDir;
    String bootDrive;  // "C:"
    String commonDir;
    String inetpub;
    String appDataDir;
    String appDataAllDir;
    String version;
};

// Nothing to run: empty, or only spaces, tabs, carriage returns and line feeds.
bool isBlankBatchText(const String& text);

// Drops the lines that are only "PAUSE" (any letter case, blanks around it, an "@" before it);
// every kept line ends with CR LF.
String removePauseLines(const String& text);

// "@echo off" and the SET lines, each ending with CR LF. The InstallDir and InstallDrive lines
// are left out when the folder is empty.
String batchPreamble(const BatchValues& values);

// The whole batch file: the preamble, the text (without its pause lines when asked), every line
// break made CR LF, and a final CR LF.
String batchFileContent(const BatchValues& values, const String& text, bool dropPauseLines);

// A script's batch text followed by the commands given on the command line: the script text gets
// a line break unless it already ends with one.
String appendBatchCommands(const String& scriptText, const String& commandLineText);

// "\"interpreter\" /e:10000 /c command".
String batchCommandLine(const String& interpreter, const String& command);

// Appends the captured output of a labelled batch to the log: nothing when the output is only
// blanks; otherwise the log is ended with a line break, then "\r\nRunning <label>...\r\n", the
// output with one final CR LF, and "\r\n".
void appendBatchOutput(String& log, const String& label, String output);

}  // namespace halvorn
