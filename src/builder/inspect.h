// `halvorn inspect`: reads an installer the way the stub does and prints what it carries.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

namespace halvorn::builder {

// Prints the header, every setting, every record list, the languages and the file table, and
// verifies every checksum. Returns 0 for a sound installer, else the damaged-installer code the
// stub would report (1 for the two fixed messages: no installation data, newer engine).
int inspectInstaller(const std::vector<uint8_t>& file, std::ostream& out);

}  // namespace halvorn::builder
