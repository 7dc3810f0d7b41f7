// Move-only owners of the system's handles: an owner releases what it holds exactly once, when it
// is reset or goes out of scope, so no code above the platform layer closes a handle by hand.
#pragma once

#include <utility>

namespace halvorn::platform {

// `Traits::close(void*)` releases a handle that is not null. Functions that only use a handle take
// it borrowed, as the raw value `get()` gives. The releasing members are always inlined, so an
// owner costs the stub no more than the close it replaces.
template <typename Traits>
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(void* handle) : handle_(handle) {}
    [[gnu::always_inline]] ~UniqueHandle() { reset(); }
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    [[gnu::always_inline]] UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) reset(std::exchange(other.handle_, nullptr));
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    void* get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    // Releases what is held now (where the order of releases matters, e.g. before deleting the
    // file) and holds `handle` instead.
    [[gnu::always_inline]] void reset(void* handle = nullptr) {
        if (void* old = std::exchange(handle_, handle)) Traits::close(old);
    }

private:
    void* handle_ = nullptr;
};

struct FileHandleTraits {
    static void close(void* handle);
};
struct FindHandleTraits {
    // Keeps the thread's last error: a listing's end is read after its handle is gone.
    static void close(void* handle);
};
struct RegistryKeyTraits {
    static void close(void* key);
};
struct ProcessHandleTraits {
    static void close(void* process);
};
struct ModuleTraits {
    static void close(void* module);
};
struct WindowTraits {
    static void close(void* window);
};
struct GdiObjectTraits {
    static void close(void* object);
};
struct ComObjectTraits {
    // Releases one reference of a COM interface pointer.
    static void close(void* object);
};

// An open file or device.
using UniqueFileHandle = UniqueHandle<FileHandleTraits>;
// A folder listing in progress.
using UniqueFindHandle = UniqueHandle<FindHandleTraits>;
// An open registry key (never a predefined root, which is not closed).
using UniqueRegistryKey = UniqueHandle<RegistryKeyTraits>;
// A started process.
using UniqueProcessHandle = UniqueHandle<ProcessHandleTraits>;
// A loaded library.
using UniqueModule = UniqueHandle<ModuleTraits>;
// A window of ours, destroyed with its children.
using UniqueWindow = UniqueHandle<WindowTraits>;
// A font, brush or bitmap of the graphics interface (not selected into a device context when it goes).
using UniqueGdiObject = UniqueHandle<GdiObjectTraits>;
// One reference to a COM object, held through any of its interfaces.
using UniqueComObject = UniqueHandle<ComObjectTraits>;

}  // namespace halvorn::platform
