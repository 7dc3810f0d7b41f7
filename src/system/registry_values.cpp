// Registry values: the conversions of RegistryValue, and RegistryKey's typed reads, writes and
// deletion of values with the program's conventions.
#include "system/registry.h"

#include "core/fatal.h"
#include "platform/system_errors.h"

namespace halvorn {
namespace {

// These are the registry's own type codes (REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD,
// REG_MULTI_SZ), stored with the values, so they cannot be renumbered. readRaw() rejects other
// types.
enum ValueType : uint32_t {
    TypeText = 1,
    TypeExpandable = 2,
    TypeBinary = 3,
    TypeNumber = 4,
    TypeMultiText = 7
};

}  // namespace

// --- RegistryValue ---

RegistryValue RegistryValue::ofInteger(int64_t v) {
    // Only the field that belongs to `kind` is filled; the others keep their defaults, so readers
    // must go by `kind` or use the conversions.
    RegistryValue value;
    value.kind = Kind::Integer;
    value.integer = v;
    return value;
}

RegistryValue RegistryValue::ofReal(double v) {
    RegistryValue value;
    value.kind = Kind::Real;
    value.real = v;
    return value;
}

RegistryValue RegistryValue::ofText(const String& v) {
    RegistryValue value;
    value.kind = Kind::Text;
    value.text = v;
    return value;
}

int64_t RegistryValue::toInteger() const {
    switch (kind) {
        case Kind::Integer:
            return integer;
        case Kind::Real:
            // The cast drops the fraction toward zero, so 2.9 gives 2 and -2.9 gives -2. The real
            // must lie within the range of int64_t.
            return static_cast<int64_t>(real);
        case Kind::Text:
            return text.toInt64(String::ParseSkipLeadingSpace);
        default:
            return 0;
    }
}

double RegistryValue::toReal() const {
    switch (kind) {
        case Kind::Integer:
            return static_cast<double>(integer);
        case Kind::Real:
            return real;
        case Kind::Text:
            return text.toDouble(String::ParseSkipLeadingSpace);
        default:
            return 0;
    }
}

String RegistryValue::toText() const {
    switch (kind) {
        case Kind::Integer:
            return String::fromInt64(integer);
        case Kind::Real:
            return String::fromDouble(real, -1);
        case Kind::Text:
            return text;
        default:
            return String();
    }
}

bool RegistryValue::toBool() const {
    // Numbers are compared as reals, so 0.5 is true although toInteger() would make it 0. Text
    // follows String::toBool, and a value of kind None is false.
    return kind == Kind::Text ? text.toBool() : toReal() != 0;
}

// --- reading ---

bool RegistryKey::readRaw(const char* name, uint32_t& type, String& data, uint32_t flags) {
    // This error stands when no key is open, so that case takes the same failure path as a missing
    // value.
    uint32_t rc = platform::ErrorInvalidHandle;
    if (key_) {
        // Values of up to 32 bytes are read in one query. For a longer one the first query fails
        // with ErrorMoreData but leaves the needed size in `size`, and the second reads into a
        // buffer of that size.
        char small[32];
        uint32_t size = sizeof small;
        rc = platform::queryRegistryValue(key_.get(), name, type, small, size);
        if (rc == 0) {
            data.assign(small, static_cast<int32_t>(size));
        } else if (rc == platform::ErrorMoreData) {
            data.resize(static_cast<int32_t>(size));
            rc = platform::queryRegistryValue(key_.get(), name, type, data.mutableData(), size);
            // The value may have shrunk between the two queries, so the length is set to what the
            // second one delivered. If it has grown instead, the second query fails and the value
            // counts as unreadable.
            if (rc == 0) data.truncateAt(static_cast<int32_t>(size));
        }
    }
    // A number must have exactly four bytes because readValue() takes b[0] to b[3] without
    // checking the length again.
    const bool readable = rc == 0 && (type == TypeText || type == TypeExpandable || type == TypeBinary ||
                                      type == TypeMultiText || (type == TypeNumber && data.length() == 4));
    if (readable) return true;
    if (flags & Required)
        fatal(
            "The following registry key is required by %s, but is invalid or does not exist:\n\n%s%s\n\nIf "
            "you "
            "have tried moving this program to a different computer by copying files, this will not work.  "
            "This "
            "program must be reinstalled.",
            engineProductName(), path_.c_str(), name ? name : "");
    // When the query worked but the type or size is not supported, there is no system error to
    // pass on, so the value is reported as not found.
    platform::setLastError(rc != 0 ? rc : platform::ErrorFileNotFound);
    return false;
}

bool RegistryKey::readValue(const char* name, RegistryValue& out, uint32_t flags) {
    uint32_t type = 0;
    String data;
    if (!readRaw(name, type, data, flags)) return false;
    if (type == TypeNumber) {
        const auto* b = reinterpret_cast<const uint8_t*>(data.data());
        // The bytes are stored lowest first: 2C 01 00 00 is 0x012C, or 300. The top byte is
        // widened before its shift because a value of 0x80 or more would not fit a signed int.
        const uint32_t n = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
        // Going through int32_t keeps the sign: FF FF FF FF becomes -1 and not 4294967295.
        out = RegistryValue::ofInteger(static_cast<int32_t>(n));
        return true;
    }
    // Plain text ends at its first zero, which writeText() stores with it. Expandable, binary and
    // multi-text data keep their zeros, so callers of those must cut them off themselves.
    if (type == TypeText) {
        const int32_t zero = data.find('\0');
        if (zero >= 0) data.truncateAt(zero);
    }
    out = RegistryValue::ofText(data);
    return true;
}

String RegistryKey::readText(const char* name, const char* defaultValue, uint32_t flags) {
    RegistryValue value;
    return readValue(name, value, flags) ? value.toText() : String(defaultValue ? defaultValue : "");
}

// A text value is parsed, so "42" reads as 42. The default stands in only for a value that
// readRaw() rejects, not for a text that holds no number.
int32_t RegistryKey::readInt(const char* name, int32_t defaultValue, uint32_t flags) {
    RegistryValue value;
    return readValue(name, value, flags) ? static_cast<int32_t>(value.toInteger()) : defaultValue;
}

double RegistryKey::readDouble(const char* name, double defaultValue, uint32_t flags) {
    RegistryValue value;
    return readValue(name, value, flags) ? value.toReal() : defaultValue;
}

bool RegistryKey::readBool(const char* name, bool defaultValue, uint32_t flags) {
    RegistryValue value;
    return readValue(name, value, flags) ? value.toBool() : defaultValue;
}

bool RegistryKey::readMultiText(const char* name, std::vector<String>& out, uint32_t flags) {
    uint32_t type = 0;
    String data;
    if (!readRaw(name, type, data, flags) || type == TypeNumber) return false;
    int32_t start = 0;
    // The data "a\0b\0\0" has 5 bytes: the items are found at 0 and 2, and the zero at 4 makes an
    // empty item, which ends the list. Data without a final zero ends at its length, so a plain
    // text yields one item.
    while (start < data.length()) {
        int32_t end = data.find('\0', start);
        if (end < 0) end = data.length();
        if (end == start) break;
        String item = data.substr(start, end - start);
        // The length test keeps an item that is a single quote mark from being taken for an
        // opening and a closing one.
        if ((flags & UnquoteItems) && item.length() >= 2 && item[0] == '"' && item.endsWith("\"")) {
            item.removeFirst(1);
            item.removeLast(1);
        }
        out.push_back(item);
        start = end + 1;
    }
    return true;
}

// --- writing ---

bool RegistryKey::writeRaw(const char* name, uint32_t type, const void* data, uint32_t size) {
    if (!key_) return failNotOpen();
    const uint32_t rc = platform::setRegistryValue(key_.get(), name, type, data, size);
    platform::setLastError(rc);
    return rc == 0;
}

bool RegistryKey::writeText(const char* name, const String& text, uint32_t flags) {
    // With DropIfEmpty, true means that a value was there and has been deleted.
    if ((flags & DropIfEmpty) && text.empty()) return deleteValue(name) == Deleted;
    uint32_t type = TypeText;
    if (flags & AsBinary)
        type = TypeBinary;
    else if (flags & AsExpandable)
        type = TypeExpandable;
    // The text's terminating zero is part of the value.
    return writeRaw(name, type, text.c_str(), static_cast<uint32_t>(text.length()) + 1);
}

bool RegistryKey::writeInt(const char* name, int32_t value, uint32_t flags) {
    if ((flags & DropIfEmpty) && value == 0) return deleteValue(name) == Deleted;
    const auto n = static_cast<uint32_t>(value);
    // The bytes are laid out lowest first whatever the machine's own order, matching readValue():
    // 300 is written as 2C 01 00 00.
    const uint8_t bytes[4] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                              static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 24)};
    return writeRaw(name, TypeNumber, bytes, 4);
}

bool RegistryKey::writeBool(const char* name, bool value) {
    return writeInt(name, value ? 1 : 0, 0);
}

bool RegistryKey::writeDouble(const char* name, double value) {
    // The real is stored as text, which readDouble() parses back.
    return writeText(name, String::fromDouble(value, -1), 0);
}

bool RegistryKey::writeValue(const char* name, const RegistryValue& value, uint32_t flags) {
    // Integers are stored in four bytes, so the value must fit in 32 bits. Reals go out as text,
    // and kind None as an empty text.
    if (value.kind == RegistryValue::Kind::Integer)
        return writeInt(name, static_cast<int32_t>(value.integer), flags);
    return writeText(name, value.toText(), flags);
}

bool RegistryKey::writeMultiText(const char* name, const std::vector<String>& items, uint32_t flags) {
    String data;
    for (const String& item : items) {
        if (flags & QuoteItems) {
            // Quoting is done on a copy, since the caller's items are const.
            String quoted = item;
            data.append(quoted.quote());
        } else {
            data.append(item);
        }
        data.appendChar('\0');
    }
    // The extra zero ends the list: "a" and "b" become "a\0b\0\0", 5 bytes. An empty item written
    // without quotes looks the same as this end, so readMultiText() stops there.
    data.appendChar('\0');
    return writeRaw(name, TypeMultiText, data.data(), static_cast<uint32_t>(data.length()));
}

int RegistryKey::deleteValue(const char* name) {
    if (!key_) {
        failNotOpen();
        // The last error tells this case from a missing value: ErrorInvalidHandle here,
        // ErrorFileNotFound there.
        return NotFound;
    }
    const uint32_t rc = platform::deleteRegistryValue(key_.get(), name);
    platform::setLastError(rc);
    if (rc == 0) return Deleted;
    return rc == platform::ErrorFileNotFound ? NotFound : DeleteFailed;
}

}  // namespace halvorn
