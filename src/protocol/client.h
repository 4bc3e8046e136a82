// The link contract: every transport (TCP, serial, USB, script files) is a
// CClient, so the table code sends and receives lines without knowing which.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/call_deadline.h"
#include "platform/socket.h"

namespace vantrel {

// What a table keeps on each link (its upload list, or more), so that the
// link knows no tables: each table takes a slot number once per process and
// finds its state on any link under that number.
class LinkTableSlots {
 public:
  static std::size_t NewSlot() {
    static std::atomic<std::size_t> next{0};
    return next++;
  }

  // The state in slot, made from args when the slot is still empty; it
  // lives as long as the link.
  template <typename State, typename... Args>
  State &Get(std::size_t slot, Args &&...args) {
    if (slot >= states_.size()) states_.resize(slot + 1);
    if (!states_[slot]) states_[slot] = std::make_unique<Held<State>>(std::forward<Args>(args)...);
    return static_cast<Held<State> &>(*states_[slot]).state;
  }

 private:
  struct Base {
    virtual ~Base() = default;
  };
  template <typename State>
  struct Held : Base {
    template <typename... Args>
    explicit Held(Args &&...args) : state(std::forward<Args>(args)...) {}
    State state;
  };
  std::vector<std::unique_ptr<Base>> states_;
};

// The failure contract of every link. A SendLine or ReceiveLine that fails
// returns false, leaves the line as it was, and leaves the link like this:
//
//   failure                     TCP             serial          USB            script files
//   receive time-out            open, out of step (MarkTimedOut): the next
//                               send first drops what already arrived
//   peer closed or reset        closed          cannot be told  cannot be told    -
//                               (ECONNRESET)    from a time-out from a time-out
//   a line over the reader's    closed          open, the line  open, what was    -
//   bound (1 MiB) without end   (EMSGSIZE)      dropped         held dropped
//   upload beyond its limits    closed (Abandon)  closed        closed         open
//   the call's deadline or a    open, out of step (ETIMEDOUT), on every link
//   window run's cancel
//   an END for another table    open, out of step (an answer file's blocks
//   while in step               are read as they stand)
//   peer found gone between     closed          -               -                 -
//   pieces of a download        (ECONNRESET)
//   (PeerGone)
//   download not confirmed      as the receive of the confirming exchange     -
//   (ConfirmDownload)           failed: open and out of step after a time-out
//                               (ETIMEDOUT on every kind), closed after a
//                               close, a reset or the upload limits
//   send refused by a reset     closed          -               -                 -
//   flow-control request        closed          -               -                 -
//   unanswered 6 times          (ETIMEDOUT)
//
// Lines are cut by the byte-fed readers of protocol/line_reader.h, which
// hold the bound; a link only asks its reader whether it is over-long.
class CClient {
 public:
  CClient() = default;
  CClient(const CClient &) = delete;
  CClient &operator=(const CClient &) = delete;

  // Deleting through a CClient pointer runs the transport's clean-up first;
  // the tables' state goes with the object afterwards.
  virtual ~CClient() = default;
  // Hands the bytes to the transport unchanged: as a rule one line with its
  // CR LF, but also pieces of a line or a whole text of many lines.
  virtual bool SendLine(std::string_view line) = 0;
  // Whether SendLine may be handed a run of many whole lines, as the table
  // downloads batch their record lines, with the same result on the wire as
  // one line after the other. A link whose sending depends on where a line
  // ends (chunks, pauses or a trace per line) keeps the default and is
  // handed one line at a time.
  virtual bool TakesRunsOfLines() const { return false; }
  // Delivers the next complete line without its CR LF. On false the string
  // is to be treated as not written.
  virtual bool ReceiveLine(std::string &line) = 0;
  // The same, where the transport can, without copying the line out of its
  // receive buffer: the line stays valid until the link is next used.
  virtual bool ReceiveLineView(std::string_view &line) {
    if (!ReceiveLine(received_)) return false;
    line = received_;
    return true;
  }
  virtual bool IsOpen() = 0;

  // Drops, without waiting, what the transport has already received: the
  // rest of an answer whose receive timed out must not be read as the
  // answer to the next command.
  virtual void DiscardReceived() {}
  // Whether the peer is known, without waiting, to have closed or reset the
  // connection; a download whose bytes all went out is no success then.
  virtual bool PeerGone() { return false; }
  // Whether a scale is at the other end, one that can answer: every link
  // but a pair of script files. A download on such a link is not done
  // until the scale has answered the exchange after it (ConfirmDownload).
  virtual bool HasScale() const { return false; }
  // Closes the link for good when an exchange cannot be brought back in
  // step (an upload beyond its limits). The link is not open afterwards.
  virtual void Abandon() {}
  // Whether an answer on this link can be a late one, meant for an earlier
  // command: a live scale's can, so an END line naming another table ends
  // some other answer. An answer file's blocks are read where they stand.
  virtual bool AnswersCanBeStale() const { return true; }
  // The longest single wait of this link in ms; 0 when it has none.
  virtual int32_t WaitBoundMs() const { return 0; }

  // Called by a transport whose receive timed out inside an exchange.
  void MarkTimedOut() {
    outOfStep = true;
    discardPending = true;
  }
  // Called by every transport before it sends: the first send after a
  // time-out is the next command.
  void DiscardIfTimedOut() {
    if (!discardPending) return;
    discardPending = false;
    DiscardReceived();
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

  LinkTableSlots tables;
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
  bool ConfirmsDownloads() const { return confirmDownloads && HasScale(); }

 private:
  bool discardPending = false;
  std::string received_;
};

// A link that table functions may use: not null and open.
inline bool Usable(CClient *link) { return link && link->IsOpen(); }

}  // namespace vantrel
