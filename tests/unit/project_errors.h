// The error a project text draws when the builder reads it ("no error" when it reads cleanly).
#pragma once

#include <string>

#include "builder/build_error.h"
#include "builder/project.h"

namespace halvorn::builder {

inline std::string projectTextError(const std::string& toml) {
    try {
        parseProject(toml, "dir/hello.toml");
    } catch (const BuildError& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace halvorn::builder
