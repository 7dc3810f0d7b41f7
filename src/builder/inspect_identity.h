// What `halvorn inspect` shows of the installer's identity: its version resource and its icon.
#pragma once

#include <cstdint>
#include <vector>

#include "builder/inspect_listing.h"

namespace halvorn::builder {

void printIdentity(Printer& p, const std::vector<uint8_t>& file);

}  // namespace halvorn::builder
