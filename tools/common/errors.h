// The two ways the shared record handling refuses: input it will not send
// (a file, a value, a name), and data from a scale it cannot show. Both
// carry the whole message for the user, place and reason included; the
// program decides what it does with them (the tool's exit status, the
// service's answer).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace vantrel::common {

// Refused before anything is sent: a file that cannot be read or parsed,
// a value its field cannot carry, an unknown name.
class InputError : public std::runtime_error {
 public:
  explicit InputError(const std::string &message) : std::runtime_error(message) {}
};

// A record that came from a scale and cannot be turned into a row (a text
// that is not in the code page given).
class DecodeError : public std::runtime_error {
 public:
  explicit DecodeError(const std::string &message) : std::runtime_error(message) {}
};

// A value from a file or a scale inside a message: cut when long, control
// characters shown as escapes, so that neither a huge cell nor terminal
// commands reach the user's screen.
std::string Shown(std::string_view value);

// A system error code in the tools' own words, lower case like the rest of
// a message ("the disk is full", not "No space left on device").
std::string SystemText(int error);

}  // namespace vantrel::common
