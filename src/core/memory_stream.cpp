// The in-memory writing stream.
#include "core/memory_stream.h"

#include <utility>

namespace halvorn {

bool MemoryWriteStream::write(const void* buffer, int32_t count) {
    // Checked before the pointer, so an empty write succeeds even with a null buffer.
    if (count == 0) return true;
    if (count < 0 || buffer == nullptr) return false;
    text_.append(static_cast<const char*>(buffer), count);
    return true;
}

String MemoryWriteStream::take() {
    String out = std::move(text_);
    // Emptiness must not hang on what the move leaves behind.
    text_.clear();
    return out;
}

}  // namespace halvorn
