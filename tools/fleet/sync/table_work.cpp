#include "table_work.h"

#include <stdexcept>

#include "store/record_pack.h"

namespace vantrel::fleet {

const std::string &TableWork::Bytes() const {
  std::call_once(unpacked_, [this] {
    bytes_.reserve(plan_.send.size() * table_.recordSize);
    for (const PlannedRecord &r : plan_.send) {
      auto bytes = UnpackRecord(*r.record, table_.recordSize);
      if (!bytes) throw std::runtime_error("a stored " + std::string(table_.name) + " record is damaged");
      bytes_ += *bytes;
    }
  });
  return bytes_;
}

}  // namespace vantrel::fleet
