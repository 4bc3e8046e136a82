#include "platform/self_path.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace vantrel::platform {

namespace {

void Anchor() {}

std::string FindOwnModulePath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void *>(&Anchor), &info) == 0 || !info.dli_fname) return {};
  // A library loaded by a relative path is named relative to the folder the
  // host was in at the time; made absolute now, it still names the same
  // file after the host has moved elsewhere. Left unnormalised: ".." after
  // a linked folder means what the system makes of it, not what the text
  // suggests.
  // A name that cannot be made absolute is no name: the files beside the
  // library are then not looked for at all, rather than in the current
  // folder.
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(info.dli_fname, error);
  if (error || !path.is_absolute()) return {};
  return path.string();
}

}  // namespace

// Worked out once, by the start-up at load time, while the current folder is
// still the one the relative name was given in.
std::string OwnModulePath() {
  static const std::string path = FindOwnModulePath();
  return path;
}

}  // namespace vantrel::platform
