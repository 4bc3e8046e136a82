// Where a link stands in its exchange with the scale, apart from its
// transport: whether an answer was given up on (and which answers may still
// come late), how long the host's current call may take, and whether
// downloads are confirmed. One per link; the transports and the transfer
// steps keep it together, on the link's one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/call_deadline.h"
#include "platform/socket.h"

namespace vantrel {

class ExchangeState {
 public:
  // Called by a transport whose receive timed out inside an exchange.
  void MarkTimedOut() {
    outOfStep = true;
    discardDue_ = true;
  }
  // Asked by every transport before it sends: true once after a time-out,
  // when the transport is to drop, without waiting, what it has already
  // received. The rest of an answer whose receive timed out must not be
  // read as the answer to the next command, which this send is.
  bool DiscardDue() {
    const bool due = discardDue_;
    discardDue_ = false;
    return due;
  }

  // Until an END line shows where a timed-out answer stops, END lines that
  // name another table end that stale answer, not the current upload.
  bool outOfStep = false;
  // The tables whose answers timed out since the link was last in step:
  // each may still arrive, and would then pass for the answer of the next
  // request for the same table.
  std::vector<std::string> lateAnswers;
  bool AnswerMayBeLate(std::string_view code) const {
    if (!outOfStep) return false;
    for (const std::string &late : lateAnswers) {
      if (late == code) return true;
    }
    return false;
  }

  // The start of every host call on the link: its transfer deadline, if
  // the host set one, runs from here.
  void BeginCall() { deadline.Arm(transferDeadlineMs); }
  // Whether the call's deadline has passed; the exchange is then left where
  // it stood, so the link is out of step as after a time-out (ETIMEDOUT).
  bool CallOver() {
    if (!deadline.Passed()) return false;
    MarkTimedOut();
    platform::SetLastSocketError(platform::TimedOutError());
    return true;
  }
  // How long each host call on the link may take in ms (0: no bound), and
  // when the current one must be over; every wait of the transport and
  // every received line asks the deadline.
  int32_t transferDeadlineMs = 0;
  platform::CallDeadline deadline;

  // Cleared by KQ_SetDownloadConfirm for a host that needs the exchange of
  // a download without the confirmation after it.
  bool confirmDownloads = true;
  // The last download on this link went out whole, but the scale did not
  // confirm it; set by every confirming exchange.
  bool downloadUnconfirmed = false;

 private:
  bool discardDue_ = false;
};

}  // namespace vantrel
