// Records what a transfer tells its observer, for the window workers' tests.
#pragma once

#include <cstdint>
#include <vector>

#include "protocol/transfer.h"

namespace vantrel::test {

struct RecordingObserver : TransferObserver {
  void Started(int32_t total) override { totals.push_back(total); }
  void Progress(int32_t done) override { dones.push_back(done); }
  std::vector<int32_t> totals;
  std::vector<int32_t> dones;
};

}  // namespace vantrel::test
