#include "platform/error_text.h"

#include <cstring>

namespace vantrel::platform {

namespace {

// strerror_r comes in two shapes; whichever the C library declares, the
// text ends up in one of these.
[[maybe_unused]] const char *Picked(int rc, const char *buffer) { return rc == 0 ? buffer : ""; }
[[maybe_unused]] const char *Picked(const char *text, const char *) { return text ? text : ""; }

}  // namespace

std::string ErrorText(int code) {
  char buffer[256] = {};
  return Picked(strerror_r(code, buffer, sizeof buffer), buffer);
}

}  // namespace vantrel::platform
