/*
 * Records what is sent and plays back scripted answers, sharing its public fields with the test
 * that sets and checks them.
 */
#include "test_link.h"

#include "platform/clock.h"

namespace vantrel::test {

bool TestLink::SendLine(std::string_view line) {
  if (!open) return false;
  if (exchange.DiscardDue()) ++discards;
  // A failed call is not recorded, so the size stays put: with failSendAt 2, two sends pass and
  // later ones keep failing.
  if (failSendAt >= 0 && static_cast<int>(sent.size()) == failSendAt) return false;
  sent.emplace_back(line);
  return true;
}

bool TestLink::ReceiveLine(std::string &line) {
  ++receiveCalls;
  if (receiveDelayMs > 0) platform::SleepMs(receiveDelayMs);
  if (!open) return false;
  if (answers.empty()) {
    if (afterScript == AfterScript::PeerCloses) {
      open = false;
    } else {
      // A time-out leaves the link open, unlike a close by the peer.
      exchange.MarkTimedOut();
    }
    return false;
  }
  line = std::move(answers.front());
  answers.pop_front();
  return true;
}

std::string TestLink::Wire() const {
  std::string all;
  for (const auto &s : sent) all += s;
  return all;
}

}  // namespace vantrel::test
