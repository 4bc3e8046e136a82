/*
 * Decodes the flow-controlled byte stream with a small state machine and keeps account of the
 * granted allowance. Feed splits the wire into data and requests, renews the allowance at a
 * request and charges data by its size on the wire.
 */
#include "flow_control.h"

namespace vantrel::sim {

std::string AllowanceReply(int32_t allowance) {
  std::string digits = std::to_string(allowance);
  std::string reply;
  reply.push_back(kEsc);
  // The count covers the whole number text: 32000 gives ESC "5S32000", and -1 gives ESC "2S-1".
  reply.push_back(static_cast<char>('0' + digits.size()));
  reply.push_back('S');
  reply.append(digits);
  return reply;
}

void FlowDecoder::Grant() {
  granted_ = true;
  // A new grant replaces what was left of the old one and does not add to it.
  remaining_ = allowance_ < 0 ? 0 : static_cast<uint64_t>(allowance_);
}

void FlowDecoder::CountData(uint64_t wireBytes) {
  if (!granted_ || allowance_ < 0) return;
  // With 1 byte remaining, an escaped pair of 2 uses it up and adds 1 to the overrun.
  uint64_t covered = wireBytes < remaining_ ? wireBytes : remaining_;
  remaining_ -= covered;
  overrun_ += wireBytes - covered;
}

std::vector<FlowDecoder::Piece> FlowDecoder::Feed(std::string_view wire) {
  std::vector<Piece> pieces;
  auto data = [&pieces]() -> std::string & {
    if (pieces.empty() || pieces.back().request) pieces.emplace_back();
    return pieces.back().data;
  };
  for (char c : wire) {
    // The flag outlives the call, so an ESC ending one read still pairs with the "R" that starts
    // the next.
    if (!pendingEsc_) {
      if (c == kEsc) {
        pendingEsc_ = true;
        continue;
      }
      data().push_back(c);
      CountData(1);
      continue;
    }
    pendingEsc_ = false;
    if (c == 'R') {
      Grant();
      pieces.push_back(Piece{true, {}});
      continue;
    }
    // ESC ESC is one data ESC; any other pair is passed on as it came.
    data().push_back(kEsc);
    if (c != kEsc) data().push_back(c);
    CountData(2);
  }
  return pieces;
}

}  // namespace vantrel::sim
