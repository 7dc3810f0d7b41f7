// The script checksum test of the setup script's reader.
#include "format/script_stream.h"

#include "core/checksum.h"

namespace halvorn {

void ScriptReader::checkScriptKey() {
    if (!haveKey_ || !ok()) return;
    // The whole decompressed script is covered, not only what has been read so far.
    check(BlockChecksum(data(), static_cast<int32_t>(size())) == expectedKey_, 25);
}

}  // namespace halvorn
