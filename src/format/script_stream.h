// The setup script's reader and writer: the byte reader and writer with the script's own
// moments. The stream is a flat sequence of items without names or tags; the reader stops at
// fixed moments (`ScriptStep`) so the stub can process a setting at once, in item order, before
// later items are read.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "format/byte_stream.h"

namespace halvorn {

// The moments after an item at which the stub processes what was read.
enum class ScriptStep {
    OptionWord,         // after item 1
    TitleItems,         // after item 5, before the script checksum test
    ProductName,        // after item 10
    Description,        // after item 11
    SharedPath,         // after item 12
    StartMenu,          // after item 13
    DisplayVersion,     // after item 14
    DefaultInstallDir,  // after item 15
    UninstallSubdir,    // after item 21
    UninstallName,      // after item 24
    Reserved,           // before item 39, the reserved bytes that hold the strong checksums
    LanguageTable,      // after item 65, before the end marker
};

class ScriptReader : public ByteReader {
public:
    using StepHandler = std::function<void(ScriptStep)>;

    ScriptReader() = default;
    ScriptReader(const uint8_t* data, size_t size) : ByteReader(data, size) {}

    // The plain read forms (fixed, text, blob), used where the stub reads outside a field list.
    bool readFixed(void* target, int32_t n) { return n > 0 ? raw(target, static_cast<size_t>(n)) : true; }
    bool readText(String& target) { return text(target); }
    bool readBlob(String& target) { return blob(target); }
    bool readBytes(String& target, int32_t n) { return bytes(target, n); }

    void step(ScriptStep s) {
        if (s == ScriptStep::Reserved) reservedAt_ = position();
        if (ok() && onStep_) onStep_(s);
    }
    void setStepHandler(StepHandler handler) { onStep_ = std::move(handler); }

    // The script checksum test (code 25), made where the item order places it. Without an
    // expected key (set by the payload reader) nothing is tested.
    void checkScriptKey();
    void setExpectedScriptKey(uint32_t key) {
        expectedKey_ = key;
        haveKey_ = true;
    }
    // The installer file's length, against which the uninstaller patch offset is tested (code
    // 23); negative when unknown (only a negative offset is refused then).
    int64_t fileLength() const { return fileLength_; }
    void setFileLength(int64_t length) { fileLength_ = length; }
    // Where the reserved bytes of the settings (item 39) lie in the script, once read.
    size_t reservedAt() const { return reservedAt_; }

private:
    StepHandler onStep_;
    size_t reservedAt_ = 0;
    uint32_t expectedKey_ = 0;
    bool haveKey_ = false;
    int64_t fileLength_ = -1;
};

class ScriptWriter : public ByteWriter {
public:
    void step(ScriptStep s) {
        if (s == ScriptStep::Reserved) reservedAt_ = size();
    }
    size_t reservedAt() const { return reservedAt_; }
    void checkScriptKey() {}
    int64_t fileLength() const { return -1; }

private:
    size_t reservedAt_ = 0;
};

}  // namespace halvorn
