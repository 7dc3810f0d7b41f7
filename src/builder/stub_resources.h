// The stub's resources a project can replace: the wizard's picture (bitmap resource 2), shown in
// the picture frame of the wizard dialogs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/string.h"

namespace halvorn::builder {

constexpr uint16_t kWizardPictureResource = 2;

// Replaces bitmap resource 2 of `stub` by `bitmap` (bitmap bytes without the file header) in every
// language the stub carries it in, or adds it for every language when the stub has none. Throws
// BuildError, starting with `where`, when the stub's resources cannot be rewritten.
void replaceWizardPicture(std::vector<uint8_t>& stub, const String& bitmap, const std::string& where);

}  // namespace halvorn::builder
