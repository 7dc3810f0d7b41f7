// A move-only owner of one COM interface pointer: released exactly once, on every path out of the
// code that obtained it. For the platform layer's COM work (firewall, shell links).
#pragma once

#include <utility>

namespace halvorn::platform {

// `T` is any COM interface (it has Release()); no system header is needed to name the owner.
template <typename T>
class ComOwner {
public:
    ComOwner() = default;
    ~ComOwner() { reset(); }
    ComOwner(ComOwner&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ComOwner& operator=(ComOwner&& other) noexcept {
        if (this != &other) {
            reset();
            p_ = std::exchange(other.p_, nullptr);
        }
        return *this;
    }
    ComOwner(const ComOwner&) = delete;
    ComOwner& operator=(const ComOwner&) = delete;

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // The slot a creating or getting call fills; what was held before is released first.
    T** put() {
        reset();
        return &p_;
    }
    void reset() {
        if (T* old = std::exchange(p_, nullptr)) old->Release();
    }

private:
    T* p_ = nullptr;
};

}  // namespace halvorn::platform
