// Names of stored values: every kind, mode and bit of the formats has one name table, which the
// builder's project reader takes names from and `halvorn inspect` prints values with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

#include "core/string.h"

namespace halvorn {

// One stored value (a whole value or one bit) and its name.
template <class E>
struct Named {
    E value;
    const char* name;
};

template <class E>
constexpr auto storedValue(E value) {
    return static_cast<std::underlying_type_t<E>>(value);
}

// The name of `value` in `table`, or null when it has none.
template <class E, size_t N>
constexpr const char* nameOf(const Named<E> (&table)[N], E value) {
    for (const Named<E>& n : table)
        if (n.value == value) return n.name;
    return nullptr;
}

// The value named `name` (exact case).
template <class E, size_t N>
constexpr std::optional<E> valueNamed(const Named<E> (&table)[N], std::string_view name) {
    for (const Named<E>& n : table)
        if (name == n.name) return n.value;
    return std::nullopt;
}

// The names of a table joined by `separator` ("a, b, c"), for messages that list the choices.
template <class E, size_t N>
String namesOf(const Named<E> (&table)[N], const char* separator = ", ") {
    String out;
    for (const Named<E>& n : table) {
        if (!out.empty()) out.append(separator);
        out.append(n.name);
    }
    return out;
}

// The set bits of `bits` by name, joined with "|" ("readonly|hidden"); bits without a name follow
// as one hex number; `none` when no bit is set.
template <class E, size_t N>
String bitNames(const Named<E> (&table)[N], uint32_t bits, const char* none = "none") {
    String out;
    uint32_t unnamed = bits;
    for (const Named<E>& n : table) {
        const auto bit = static_cast<uint32_t>(storedValue(n.value));
        if ((bits & bit) != bit || bit == 0) continue;
        if (!out.empty()) out.append("|");
        out.append(n.name);
        unnamed &= ~bit;
    }
    if (unnamed != 0) {
        if (!out.empty()) out.append("|");
        out.appendFormat("0x%X", unnamed);
    }
    return out.empty() ? String(none) : out;
}

}  // namespace halvorn
