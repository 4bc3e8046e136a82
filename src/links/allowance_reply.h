// The scale's answer to a flow-control request (ESC "R"): ESC, one byte
// giving the number of digits to come, "S", then the digits of how many
// bytes the scale will take (-1: no limit). Fed one byte at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vantrel {

class AllowanceReply {
 public:
  enum class Step { NeedMore, Complete, Malformed };

  Step Feed(char byte);
  void Reset();

  // Valid once Feed returned Complete.
  int32_t Allowance() const { return allowance_; }
  int32_t DigitCount() const { return digitCount_; }
  // Where the next byte goes, and the byte stored there (for the trace).
  std::size_t Position() const { return position_; }
  unsigned ByteAt(std::size_t position) const {
    return position < buffer_.size() ? static_cast<unsigned char>(buffer_[position]) : 0u;
  }

 private:
  static constexpr std::size_t kFirstDigit = 3;
  static constexpr std::size_t kLastDigit = 10;  // at most eight digit bytes

  std::array<char, 128> buffer_{};
  std::size_t position_ = 0;
  int32_t digitCount_ = 0;
  int32_t allowance_ = 0;
};

}  // namespace vantrel
