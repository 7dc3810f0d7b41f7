// Comparison of version texts such as "1.10", "2.0b" or ".5".
#pragma once

namespace halvorn {

// Negative, zero or positive as a is older than, the same as or newer than b. Null texts count as "".
int compareVersions(const char* a, const char* b);

}  // namespace halvorn
