// The growable array of the program. Every element is allocated on its own, so the address of an
// element stays the same while others are inserted or removed; indexed access is bounds-checked
// and a bad index ends the program.
#pragma once

#include <algorithm>
#include <compare>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/fatal.h"

namespace halvorn {

namespace detail {

// The element type's name as the source spells it ("int"), taken from the compiler's own text of
// this function's signature at compile time: no run-time demangler in the program.
template <class T>
constexpr std::string_view typeName() {
    constexpr std::string_view signature = __PRETTY_FUNCTION__;
    constexpr size_t start = signature.find("T = ") + 4;
    constexpr size_t end = signature.find_first_of(";]", start);
    return signature.substr(start, end - start);
}

[[noreturn]] inline void arrayIndexFailure(std::string_view type, int32_t index, int32_t count) {
    fatal("Vector<%.*s>[%d]\r\nmax_index = %d", static_cast<int>(type.size()), type.data(), index, count - 1);
}

}  // namespace detail

template <class T>
class Array {
    using Slots = std::vector<std::unique_ptr<T>>;

public:
    // Iterates over the elements themselves, not over their slots.
    template <class Value, class SlotIterator>
    class BasicIterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::remove_const_t<Value>;
        using difference_type = std::ptrdiff_t;
        using pointer = Value*;
        using reference = Value&;

        BasicIterator() = default;
        explicit BasicIterator(SlotIterator it) : it_(it) {}
        reference operator*() const { return **it_; }
        pointer operator->() const { return it_->get(); }
        reference operator[](difference_type n) const { return *it_[n]; }
        BasicIterator& operator++() {
            ++it_;
            return *this;
        }
        BasicIterator operator++(int) { return BasicIterator(it_++); }
        BasicIterator& operator--() {
            --it_;
            return *this;
        }
        BasicIterator operator--(int) { return BasicIterator(it_--); }
        BasicIterator& operator+=(difference_type n) {
            it_ += n;
            return *this;
        }
        BasicIterator& operator-=(difference_type n) {
            it_ -= n;
            return *this;
        }
        friend BasicIterator operator+(BasicIterator a, difference_type n) { return a += n; }
        friend BasicIterator operator+(difference_type n, BasicIterator a) { return a += n; }
        friend BasicIterator operator-(BasicIterator a, difference_type n) { return a -= n; }
        friend difference_type operator-(const BasicIterator& a, const BasicIterator& b) {
            return a.it_ - b.it_;
        }
        friend bool operator==(const BasicIterator& a, const BasicIterator& b) { return a.it_ == b.it_; }
        friend auto operator<=>(const BasicIterator& a, const BasicIterator& b) { return a.it_ <=> b.it_; }

    private:
        SlotIterator it_{};
    };
    using iterator = BasicIterator<T, typename Slots::iterator>;
    using const_iterator = BasicIterator<const T, typename Slots::const_iterator>;

    Array() = default;
    Array(std::initializer_list<T> values) {
        reserve(static_cast<int32_t>(values.size()));
        for (const T& value : values) add(value);
    }
    Array(const Array& other) { copyFrom(other); }
    Array(Array&&) noexcept = default;
    Array& operator=(const Array& other) {
        if (this != &other) {
            Slots old;
            old.swap(slots_);
            copyFrom(other);
        }
        return *this;
    }
    Array& operator=(Array&&) noexcept = default;

    int32_t count() const { return static_cast<int32_t>(slots_.size()); }
    bool empty() const { return slots_.empty(); }

    T& operator[](int32_t index) { return *slots_[checked(index)]; }
    const T& operator[](int32_t index) const { return *slots_[checked(index)]; }
    T& at(int32_t index) { return (*this)[index]; }
    const T& at(int32_t index) const { return (*this)[index]; }
    T& first() { return (*this)[0]; }
    const T& first() const { return (*this)[0]; }
    T& last() { return (*this)[count() - 1]; }
    const T& last() const { return (*this)[count() - 1]; }

    // Adds at the end; the reference stays valid until the element is removed.
    T& add(const T& value) { return emplaceAt(count(), value); }
    T& add(T&& value) { return emplaceAt(count(), std::move(value)); }
    template <class... Args>
    T& emplace(Args&&... args) {
        return emplaceAt(count(), std::forward<Args>(args)...);
    }
    // Inserts before `index`, which is clamped to 0 .. count.
    T& insert(int32_t index, const T& value) { return emplaceAt(index, value); }
    T& insert(int32_t index, T&& value) { return emplaceAt(index, std::move(value)); }
    template <class... Args>
    T& emplaceAt(int32_t index, Args&&... args) {
        index = std::clamp(index, 0, count());
        auto element = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *element;
        slots_.insert(slots_.begin() + index, std::move(element));
        return ref;
    }

    void remove(int32_t index) { removeRange(index, 1); }
    // Removes `n` elements from `index`; the range is limited to the elements that exist.
    void removeRange(int32_t index, int32_t n) {
        if (index < 0) {
            n += index;
            index = 0;
        }
        if (n <= 0 || index >= count()) return;
        n = std::min(n, count() - index);
        slots_.erase(slots_.begin() + index, slots_.begin() + index + n);
    }
    void removeLast() {
        if (!slots_.empty()) slots_.pop_back();
    }
    void clear() { Slots().swap(slots_); }
    void reserve(int32_t n) {
        if (n > 0) slots_.reserve(static_cast<size_t>(n));
    }

    // Takes an element out of the array without destroying it.
    std::unique_ptr<T> detach(int32_t index) {
        std::unique_ptr<T> element = std::move(slots_[checked(index)]);
        slots_.erase(slots_.begin() + index);
        return element;
    }

    int32_t indexOf(const T& value) const {
        for (int32_t i = 0; i < count(); ++i)
            if (*slots_[static_cast<size_t>(i)] == value) return i;
        return -1;
    }
    // The index of the element stored at this address, or -1.
    int32_t indexOfElement(const T* element) const {
        for (int32_t i = 0; i < count(); ++i)
            if (slots_[static_cast<size_t>(i)].get() == element) return i;
        return -1;
    }
    bool contains(const T& value) const { return indexOf(value) >= 0; }

    // Sorting moves slots, not elements, so addresses stay valid.
    template <class Less>
    void sort(Less less) {
        std::stable_sort(
            slots_.begin(), slots_.end(),
            [&](const std::unique_ptr<T>& a, const std::unique_ptr<T>& b) { return less(*a, *b); });
    }
    void sort() {
        sort([](const T& a, const T& b) { return a < b; });
    }

    iterator begin() { return iterator(slots_.begin()); }
    iterator end() { return iterator(slots_.end()); }
    const_iterator begin() const { return const_iterator(slots_.begin()); }
    const_iterator end() const { return const_iterator(slots_.end()); }

private:
    size_t checked(int32_t index) const {
        if (index < 0 || index >= count()) detail::arrayIndexFailure(detail::typeName<T>(), index, count());
        return static_cast<size_t>(index);
    }
    void copyFrom(const Array& other) {
        slots_.reserve(other.slots_.size());
        for (const auto& element : other.slots_) slots_.push_back(std::make_unique<T>(*element));
    }

    Slots slots_;
};

}  // namespace halvorn
