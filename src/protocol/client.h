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

#include "protocol/exchange_state.h"
#include "protocol/link_capabilities.h"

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
//   receive time-out            open, out of step (ExchangeState): the next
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
  // Delivers the next complete line without its CR LF. On false the string
  // is to be treated as not written.
  virtual bool ReceiveLine(std::string &line) = 0;
  virtual bool IsOpen() = 0;

  // ReceiveLine where the transport can do it without copying the line out
  // of its receive buffer: the line stays valid until the link is next
  // used.
  virtual bool ReceiveLineView(std::string_view &line) {
    if (!ReceiveLine(received_)) return false;
    line = received_;
    return true;
  }
  // What the transport can tell or do beyond the lines (link_capabilities.h);
  // a link that offers nothing more keeps the default, which can do none
  // of it.
  virtual LinkCapabilities &Capabilities() {
    static LinkCapabilities none;
    return none;
  }

  // Each table's state on this link: its upload list, or more.
  LinkTableSlots tables;
  // Where the link stands in its exchange with the scale.
  ExchangeState exchange;

 private:
  std::string received_;
};

// A link that table functions may use: not null and open.
inline bool Usable(CClient *link) { return link && link->IsOpen(); }

// A command or fixed line ("UPL\tEND\t") with its CR LF, in one SendLine.
inline bool SendFixedLine(CClient &link, std::string_view line) {
  std::string full;
  full.reserve(line.size() + 2);
  full.append(line);
  full.append("\r\n");
  return link.SendLine(full);
}

}  // namespace vantrel
