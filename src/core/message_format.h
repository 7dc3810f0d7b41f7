// Filling the printf-style placeholders of texts that come from data (the setup script's language
// strings, Uninstall.DAT) without handing such a text to printf: each conversion takes the next
// argument as it stands, so a damaged text can never read or write beyond the arguments.
#pragma once

#include <initializer_list>

#include "core/string.h"

namespace halvorn {

// "%%" gives "%". A conversion ("%s", "%d", "%5.2f", "%ld", "%c" ... : flags, width, precision and
// length letters, then a conversion letter) takes the next argument; when the arguments are used
// up it is left as written. A "%" that starts no conversion stays.
String fillMessage(const String& format, std::initializer_list<String> args);

}  // namespace halvorn
