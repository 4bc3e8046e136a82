// Load-time start-up: there is no init export, so everything the exports
// rely on is prepared when the host loads the library.
#include "exports/startup.h"

#include "batch/settings_file.h"
#include "platform/self_path.h"
#include "platform/startup.h"
#include "resources/interface_strings.h"

namespace vantrel {

namespace {

bool StartOnce() {
  if (!platform::StartPlatform()) return false;
  // Nothing may escape a load-time constructor: it would end the host.
  try {
    const std::string library = platform::OwnModulePath();
    LoadInterfaceStrings(library);
    LoadBatchSettingsPath(library);
  } catch (...) {
  }
  return true;
}

}  // namespace

bool StartLibrary() {
  static const bool started = StartOnce();
  return started;
}

namespace {

struct Startup {
  Startup() { StartLibrary(); }
};

const Startup startup;

}  // namespace

}  // namespace vantrel
