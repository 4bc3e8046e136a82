#include "platform/self_path.h"

#include <dlfcn.h>

namespace vantrel::platform {

namespace {
void Anchor() {}
}  // namespace

std::string OwnModulePath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void *>(&Anchor), &info) == 0 || !info.dli_fname) return {};
  return info.dli_fname;
}

}  // namespace vantrel::platform
