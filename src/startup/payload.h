// The installer's payload: the ".setup" section of its own file, its header, the decoded setup
// script, the damaged-installer report and the uninstaller image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "format/payload_reader.h"
#include "format/script_settings.h"
#include "system/file.h"

namespace halvorn {

struct Session;

// Finds the payload section of the session's own file, reads the header from the section as the
// loader mapped it and decodes the script, through the payload reader that `halvorn inspect`
// runs too. Never returns on failure: a damaged payload ends through ReportCorruptInstaller, a
// missing section or a newer engine's payload through the fatal path.
void OpenPayload(Session& session);

// What can be checked before the first question, once the script has been read (`reservedAt` is
// where its reader found the reserved bytes): the strong checksums of header and script, and an
// archive the installer holds whole, every byte of it. Never returns on failure.
void CheckPayload(Session& session, size_t reservedAt);

// Shows the damaged-installer message with `code` (language string 13 once the script defines
// it, else the built-in text) and ends the run with exit code 1.
[[noreturn]] void ReportCorruptInstaller(Session& session, int code);

// The installer file without its payload section, to be written as the product's uninstaller:
// the bytes before the section (stub checksum test with option bit 32), the bytes after it, the
// headers without the section, and the script's uninstaller patch.
std::vector<uint8_t> BuildUninstallerImage(Session& session);

// The message of an installer without payload section.
extern const char* const kNoInstallationData;

}  // namespace halvorn
