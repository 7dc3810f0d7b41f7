// record_command_line: appends the command line it was started with, and a line break, to
// "command_line.txt" beside itself. A product's program in the end-to-end tests: opening a
// document through the shell shows up there with the document's path.
#include "core/string.h"
#include "platform/process.h"
#include "platform/system_paths.h"

int main() {
    halvorn::String self;
    if (!halvorn::platform::programPath(self)) return 125;
    const halvorn::String record = self.substr(0, self.findLast('\\') + 1) + "command_line.txt";
    const halvorn::String line = halvorn::platform::fullCommandLine() + "\r\n";
    return halvorn::platform::appendToFile(record.c_str(), line.data(), line.length()) ? 0 : 126;
}
