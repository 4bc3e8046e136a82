// Wine has no way into a private network namespace of its own: the tests
// that need one are skipped there.
#include "netns.h"

namespace vantrel::test {

NetnsRole EnterPrivateNetns(const std::vector<std::string> & /*addresses*/) {
  return NetnsRole::Unavailable;
}

}  // namespace vantrel::test
