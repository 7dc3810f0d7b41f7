// Batch file text: preamble, pause lines, line breaks, command line and captured output.
#include "operations/batch_rules.h"

#include "core/path.h"

namespace halvorn {
namespace {

// The blank test, the pause-line match and the trimming of captured output share this set, so they
// agree on what counts as empty.
bool isBatchBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// An all-blank line leaves begin equal to end and gives an empty string. For two spaces, "PAUSE",
// a space and a tab, begin stops at 2 and end at 7, which leaves the five letters.
String trimmedBatchLine(const String& line) {
    int32_t begin = 0;
    int32_t end = line.length();
    while (begin < end && isBatchBlank(line[begin])) ++begin;
    while (end > begin && isBatchBlank(line[end - 1])) --end;
    return line.substr(begin, end - begin);
}

bool endsWithLineBreak(const String& text) {
    const char last = lastChar(text.c_str());
    return last == '\r' || last == '\n';
}

// "X:" for a path that begins with a letter and a colon, else "".
String driveOf(const String& path) {
    const char letter = driveLetter(path);
    return letter ? String::formatted("%c:", letter) : String();
}

// The value is written without quotes, because SET would make them part of it. An empty value
// gives "SET Name=", which clears a variable of that name inherited from the installer's
// environment.
void addSet(String& out, const char* name, const String& value) {
    out.append("SET ").append(name).appendChar('=').append(value).append("\r\n");
}

}  // namespace

// Empty text passes without entering the loop; runBatch then reports success and creates no file.
bool isBlankBatchText(const String& text) {
    for (int32_t i = 0; i < text.length(); ++i)
        if (!isBatchBlank(text[i])) return false;
    return true;
}

String removePauseLines(const String& text) {
    String out;
    int32_t pos = 0;
    const int32_t n = text.length();
    while (pos < n) {
        int32_t end = pos;
        while (end < n && text[end] != '\r' && text[end] != '\n') ++end;
        const String line = text.substr(pos, end - pos);
        // CR LF and LF CR are one break each; a lone CR or LF is one too.
        int32_t next = end;
        if (next < n) {
            const char first = text[next++];
            // Only a different second character joins the break. In "a", LF, LF, "b" the second LF
            // therefore starts a line of its own, and the empty line between the two is kept.
            if (next < n && (text[next] == '\r' || text[next] == '\n') && text[next] != first) ++next;
        }
        // Advanced before the pause test, since the continue below would otherwise read the same
        // line forever.
        pos = next;

        String command = trimmedBatchLine(line);
        if (command.startsWith("@")) {
            command.removeFirst(1);
            // Trimmed again so that "@ PAUSE" matches too. The whole remainder is compared, so
            // "PAUSE > nul" stays in the batch.
            command = trimmedBatchLine(command);
        }
        if (command.compareNoCase("PAUSE") == 0) continue;
        // The untrimmed line is kept, with its indentation and any "@".
        out.append(line).append("\r\n");
    }
    return out;
}

String batchPreamble(const BatchValues& v) {
    String out("@echo off\r\n");
    if (!v.folder.empty()) {
        addSet(out, "InstallDir", v.folder);
        addSet(out, "InstallDrive", driveOf(v.folder));
    }
    addSet(out, "UninstallDir", v.uninstallDir);
    addSet(out, "SharedDir", v.sharedDir);
    addSet(out, "InstallerFilepath", v.installerPath);
    addSet(out, "InstallerDir", directoryPart(v.installerPath));
    addSet(out, "InstallerFilename", fileNamePart(v.installerPath));
    addSet(out, "InstallerDrive", driveOf(v.installerPath));
    addSet(out, "SystemDir", v.systemDir);
    addSet(out, "DeviceDir", v.deviceDir);
    addSet(out, "MediaDir", v.mediaDir);
    addSet(out, "FavoritesDir", v.favoritesDir);
    addSet(out, "FavoritesAllDir", v.favoritesAllDir);
    addSet(out, "FontDir", v.fontDir);
    addSet(out, "DesktopDir", v.desktopDir);
    addSet(out, "DesktopAllDir", v.desktopAllDir);
    addSet(out, "DocumentDir", v.documentDir);
    addSet(out, "DocumentAllDir", v.documentAllDir);
    addSet(out, "ProgramsDir", v.programsDir);
    addSet(out, "StartMenuDir", v.startMenuDir);
    addSet(out, "StartMenuAllDir", v.startMenuAllDir);
    addSet(out, "SMProgramsDir", v.smProgramsDir);
    addSet(out, "SMProgramsAllDir", v.smProgramsAllDir);
    addSet(out, "StartupDir", v.startupDir);
    addSet(out, "StartupAllDir", v.startupAllDir);
    addSet(out, "BootDrive", v.bootDrive);
    addSet(out, "CommonDir", v.commonDir);
    addSet(out, "Inetpub", v.inetpub);
    addSet(out, "AppDataDir", v.appDataDir);
    addSet(out, "AppDataAllDir", v.appDataAllDir);
    addSet(out, "Version", v.version);
    return out;
}

String batchFileContent(const BatchValues& values, const String& text, bool dropPauseLines) {
    String content = batchPreamble(values);
    content.append(dropPauseLines ? removePauseLines(text) : text);
    // Text that kept its pause lines still has its own line breaks, so the joined content is
    // converted as a whole.
    content.normalizeLineBreaks();
    if (!endsWithLineBreak(content)) content.append("\r\n");
    return content;
}

String appendBatchCommands(const String& scriptText, const String& commandLineText) {
    String text = scriptText;
    // Without the break, "echo a" and "echo b" would run together as "echo aecho b".
    if (!endsWithLineBreak(text)) text.append("\r\n");
    return text.append(commandLineText);
}

// Only the interpreter is quoted. The command goes in as given, so the " > file" that runBatch may
// add is read as a redirection.
String batchCommandLine(const String& interpreter, const String& command) {
    // 10000 bytes of environment for the command interpreters that still ask for a size.
    return String::formatted("\"%s\" /e:%d /c %s", interpreter.c_str(), 10000, command.c_str());
}

// The output is taken by value, so trimming it leaves the caller's string alone.
void appendBatchOutput(String& log, const String& label, String output) {
    int32_t end = output.length();
    while (end > 0 && isBatchBlank(output[end - 1])) --end;
    output.truncateAt(end);
    if (output.empty()) return;
    if (!endsWithLineBreak(log)) log.append("\r\n");
    if (!output.endsWith("\r\n")) output.append("\r\n");
    log.append("\r\nRunning ").append(label).append("...\r\n").append(output).append("\r\n");
}

}  // namespace halvorn
