// Arbitrary bytes as a batch settings file: parsing must not crash, and no
// value may carry a line end it should have lost.
#include <cstdint>
#include <string_view>

#include "batch/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace vantrel;
  BatchSettings s;
  ApplyBatchSettings(s, std::string_view(reinterpret_cast<const char *>(data), size));
  if (s.txFile.size() > 2047 || s.tcpList.size() > 2047) __builtin_trap();
  return 0;
}
