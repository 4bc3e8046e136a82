// Load-time start-up: there is no init export, so everything the exports
// rely on is prepared when the host loads the library.
#include "batch/settings_file.h"
#include "platform/self_path.h"
#include "ui/interface_strings.h"

namespace vantrel {

namespace {

struct Startup {
  Startup() {
    // Sends use MSG_NOSIGNAL, so unlike the socket start-up of other
    // platforms nothing needs to be started for the network here.
    // Nothing may escape a load-time constructor: it would end the host.
    try {
      const std::string library = platform::OwnModulePath();
      LoadInterfaceStrings(library);
      LoadBatchSettingsPath(library);
    } catch (...) {
    }
  }
};

const Startup startup;

}  // namespace

}  // namespace vantrel
