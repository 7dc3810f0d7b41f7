// A writing stream that collects its bytes in memory, for texts built piece by piece through the
// same interface that writes files (the crash report, for one).
#pragma once

#include <cstdint>

#include "core/stream.h"
#include "core/string.h"

namespace halvorn {

class MemoryWriteStream : public WriteStream {
public:
    // A negative count, or a null buffer with a positive count, fails and writes nothing.
    bool write(const void* buffer, int32_t count) override;

    const String& text() const { return text_; }
    // Hands the collected bytes over and leaves the stream empty.
    String take();
    void clear() { text_.clear(); }

private:
    String text_;
};

}  // namespace halvorn
