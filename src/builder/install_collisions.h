// Two product files that would land on the same installed file: the names compare as Windows
// compares them (letter case ignored, either slash), within the same kind of destination.
#pragma once

#include <vector>

#include "builder/project.h"

namespace halvorn::builder {

// Throws BuildError naming both entries' lines when two files install to the same place.
void refuseInstallCollisions(const std::vector<ProductFile>& files);

}  // namespace halvorn::builder
