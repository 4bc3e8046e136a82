// A password typed at the terminal without echo, or read from standard
// input when that is not a terminal. Echo comes back on every way out of
// the prompt: the line read, an error, and Ctrl-C or another signal that
// ends the tool.
#pragma once

#include <string>

namespace vantrel::cli {

std::string ReadPassword(int number);

}  // namespace vantrel::cli
