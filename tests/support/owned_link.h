// A link handle owned by a test: deleted through the CClient destructor, the
// way the library itself ends links, without the clock exchange of KQ_Close.
#pragma once

#include <memory>

#include "exports/handle.h"
#include "protocol/client.h"

namespace vantrel::test {

struct LinkDeleter {
  void operator()(KQ_Link *link) const { delete FromHandle(link); }
};
using OwnedLink = std::unique_ptr<KQ_Link, LinkDeleter>;

}  // namespace vantrel::test
