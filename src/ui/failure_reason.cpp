#include "ui/failure_reason.h"

#include "platform/error_text.h"
#include "resources/interface_strings.h"
#include "ui/link_row_label.h"

namespace vantrel {

std::string FailureReason(const RowFailure &failure) {
  if (failure.unconfirmed) return NamedStringUtf8(NamedString::ReasonNotConfirmed);
  if (failure.error != 0) {
    // A host that set a locale of its own gets the system's text in its
    // code page, which need not be UTF-8.
    std::string text = DisplayText(platform::ErrorText(failure.error));
    if (!text.empty()) return text;
    return "error " + std::to_string(failure.error);
  }
  return NamedStringUtf8(failure.linkOpen ? NamedString::ReasonUnexpected
                                          : NamedString::ReasonNotConnected);
}

}  // namespace vantrel
