#include "links/allowance_reply.h"

#include <string_view>

#include "links/flow_chunks.h"
#include "protocol/codec.h"

namespace vantrel {

void AllowanceReply::Reset() {
  buffer_.fill(0);
  position_ = 0;
  digitCount_ = 0;
  allowance_ = 0;
}

AllowanceReply::Step AllowanceReply::Feed(char byte) {
  if (position_ > kLastDigit) return Step::Malformed;
  buffer_[position_] = byte;
  if (position_ == 0) {
    // Anything before the reply's ESC is not part of it.
    if (byte == kEscByte) position_ = 1;
    return Step::NeedMore;
  }
  if (position_ == 1) {
    digitCount_ = static_cast<unsigned char>(byte) - 0x30;
    position_ = 2;
    return Step::NeedMore;
  }
  if (position_ == 2) {
    if (byte != 'S') return Step::Malformed;
    position_ = kFirstDigit;
    return Step::NeedMore;
  }
  ++position_;
  auto stored = static_cast<int32_t>(position_ - kFirstDigit);
  if (stored < digitCount_ || stored < 1) return Step::NeedMore;
  // At most eight bytes, so the number always fits.
  allowance_ = ReadDecimal(std::string_view(&buffer_[kFirstDigit], position_ - kFirstDigit), 0);
  return Step::Complete;
}

}  // namespace vantrel
