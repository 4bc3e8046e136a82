/*
 * Passes a definition text to the library through a temporary file, removed again whether or not
 * loading succeeds.
 */
#include "custom_definition.h"

#include <unistd.h>

#include <filesystem>

#include "vantrel/vantrel.h"

namespace vantrel::fleet {

bool LoadCustomDefinition(const std::string &text) {
  // The library reads definitions from files only.
  std::string path = (std::filesystem::temp_directory_path() / "vantrel-fleet-def-XXXXXX").string();
  // mkstemp fills in the X's within path itself, so path then names the created file.
  const int fd = ::mkstemp(path.data());
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  const bool loaded = written && KQ_LoadCustom(path.c_str()) == 1;
  ::unlink(path.c_str());
  return loaded;
}

}  // namespace vantrel::fleet
