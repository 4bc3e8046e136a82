// The scale's side of the flow-controlled send mode. The host asks with
// ESC "R" how many bytes it may send; the scale answers ESC, the number of
// digits, "S" and the digits. The host doubles every ESC it sends as data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::sim {

inline constexpr char kEsc = '\x1b';

// ESC, digit count, "S", digits; -1 grants an unlimited allowance.
std::string AllowanceReply(int32_t allowance);

class FlowDecoder {
 public:
  explicit FlowDecoder(int32_t allowance) : allowance_(allowance) {}

  // What the wire held, in order: data with the ESC doubling undone, and
  // the allowance requests between them.
  struct Piece {
    bool request = false;
    std::string data;
  };
  std::vector<Piece> Feed(std::string_view wire);

  // Bytes the host sent after it had used up a granted allowance. Bytes
  // before the first grant are not counted: the host reads the information
  // record in plain mode before it switches.
  uint64_t Overrun() const { return overrun_; }

 private:
  void CountData(uint64_t wireBytes);
  void Grant();

  int32_t allowance_;
  bool granted_ = false;
  uint64_t remaining_ = 0;
  uint64_t overrun_ = 0;
  bool pendingEsc_ = false;
};

}  // namespace vantrel::sim
