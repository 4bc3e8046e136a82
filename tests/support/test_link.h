// An in-memory link for unit tests: records every byte string handed to
// SendLine and answers ReceiveLine from a script.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "exports/handle.h"
#include "protocol/client.h"

namespace vantrel::test {

class TestLink : public CClient, public LinkCapabilities {
 public:
  // What ReceiveLine does once the scripted answers are used up.
  enum class AfterScript { TimeOut, PeerCloses };

  bool SendLine(std::string_view line) override;
  bool ReceiveLine(std::string &line) override;
  bool IsOpen() override { return open; }
  LinkCapabilities &Capabilities() override { return *this; }
  bool PeerGone() override { return peerGone; }
  bool HasScale() const override { return scale; }
  void Abandon() override { open = false; }

  // Queues an answer line (without CR LF).
  TestLink &Answer(std::string line) {
    answers.push_back(std::move(line));
    return *this;
  }
  // Every SendLine call's bytes, in order.
  std::vector<std::string> sent;
  // All sent bytes concatenated.
  std::string Wire() const;
  KQ_Link *Handle() { return ToHandle(this); }

  std::deque<std::string> answers;
  AfterScript afterScript = AfterScript::TimeOut;
  bool open = true;
  // Make the n-th SendLine call (0-based) fail; -1 never.
  int failSendAt = -1;
  int receiveCalls = 0;
  // How long each receive takes, as a slow peer's would.
  int receiveDelayMs = 0;
  // The scripted answers stand for what is still on its way, so the
  // discard of the first send after a time-out leaves them; it is only
  // counted.
  int discards = 0;
  bool peerGone = false;
  // Stands for a link with a scale at the other end: downloads then end
  // with the confirming clock read (see ClockAnswer).
  bool scale = false;
  // Queues the lines a scale answers the clock read with.
  TestLink &ClockAnswer() { return Answer("TIM\t26\t1\t2\t3\t4\t5\t").Answer("END\tTIM\t"); }
};

}  // namespace vantrel::test
