/*
 * Holds one shared string, created on first use, for callers to change.
 */
#include "batch/command_file_text.h"

namespace vantrel {

std::string &TheCommandFileText() {
  static std::string text;
  return text;
}

}  // namespace vantrel
