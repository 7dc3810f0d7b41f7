// The one kind of failure the builder reports: a message that already names what went wrong and
// where (file, line and key of a project file; the path of a source file).
#pragma once

#include <stdexcept>
#include <string>

namespace halvorn::builder {

class BuildError : public std::runtime_error {
public:
    explicit BuildError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace halvorn::builder
