// The listing `halvorn inspect` prints: one line per value, aligned names, texts quoted with their
// control bytes escaped.
#pragma once

#include <cstdint>
#include <iomanip>
#include <ostream>
#include <string>

#include "core/string.h"
#include "format/archive_reader.h"
#include "format/script_records.h"
#include "format/script_settings.h"

namespace halvorn::builder {

// A text in double quotes with its control bytes escaped, one line however long.
std::string quoted(const String& s);
std::string hex(uint64_t v);
// "2024-05-06 07:08:09", the date alone, or "no date".
std::string stampText(const FileStamp& s);

class Printer {
public:
    explicit Printer(std::ostream& out) : out_(out) {}
    void heading(const std::string& h) { out_ << h << "\n"; }
    void line(const std::string& name, const std::string& value) {
        out_ << "  " << std::left << std::setw(24) << name << " " << value << "\n";
    }
    void text(const std::string& name, const String& value) { line(name, quoted(value)); }
    void number(const std::string& name, int64_t value) { line(name, std::to_string(value)); }
    void color(const std::string& name, int32_t value) {
        line(name, value < 0 ? std::to_string(value)
                             : String::formatted("0x%06X (#%02X%02X%02X)", value, value & 0xFF,
                                                 (value >> 8) & 0xFF, (value >> 16) & 0xFF)
                                   .c_str());
    }
    std::ostream& raw() { return out_; }

private:
    std::ostream& out_;
};

void printSettings(Printer& p, const ScriptSettings& s);
void printRecords(Printer& p, const ScriptRecords& r);
// One archive entry: its fields and the size of its data.
void printEntry(Printer& p, int32_t index, const ArchiveEntry& e, const ByteView& data);

}  // namespace halvorn::builder
