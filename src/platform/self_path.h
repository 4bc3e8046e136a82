// Where the library's own file lives, for the files kept beside it.
#pragma once

#include <string>

namespace vantrel::platform {

// Full path of the loaded file (shared library or, when linked statically,
// the program) that contains this code; empty when it cannot be found.
std::string OwnModulePath();

}  // namespace vantrel::platform
