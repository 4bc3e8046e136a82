// The link contract: every transport (TCP, serial, USB, script files) is a
// CClient, so the table code sends and receives lines without knowing which.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/record_list.h"
#include "vantrel/vantrel.h"

namespace vantrel {

// Upload lists held by every link, in their fixed order. Each is emptied at
// the start of an upload of its table on that link and lives with the link.
struct UploadLists {
  RecordList reports{sizeof(ReportRecord)};
  RecordList plu{sizeof(PluRecord)};
  RecordList tc1{sizeof(Tc1Record)};
  RecordList ts1{sizeof(Ts1Record)};
  std::map<int32_t, std::vector<PrintFormatItemRecord>> printFormatItems;
  std::map<int32_t, std::size_t> printFormatItemCursors;
  RecordList printFormats{sizeof(PrintFormatRecord)};
  RecordList scp{sizeof(ScpRecord)};
  RecordList units{sizeof(UnitRecord)};
  RecordList barcodes{sizeof(BarcodeRecord)};
  RecordList departments{sizeof(DeptRecord)};
  RecordList tr1{sizeof(Tr1Record)};
  RecordList classes{sizeof(ClassRecord)};
  RecordList custom{sizeof(CustomRecord)};
};

class CClient {
 public:
  CClient() = default;
  CClient(const CClient &) = delete;
  CClient &operator=(const CClient &) = delete;

  // Deleting through a CClient pointer runs the transport's clean-up first;
  // the upload lists go with the object afterwards.
  virtual ~CClient() = default;
  // Hands the bytes to the transport unchanged: as a rule one line with its
  // CR LF, but also pieces of a line or a whole text of many lines.
  virtual bool SendLine(std::string_view line) = 0;
  // Delivers the next complete line without its CR LF. On false the string
  // is to be treated as not written.
  virtual bool ReceiveLine(std::string &line) = 0;
  virtual bool IsOpen() = 0;

  // Drops, without waiting, what the transport has already received: the
  // rest of an answer whose receive timed out must not be read as the
  // answer to the next command.
  virtual void DiscardReceived() {}
  // Whether the peer is known, without waiting, to have closed or reset the
  // connection; a download whose bytes all went out is no success then.
  virtual bool PeerGone() { return false; }
  // Closes the link for good when an exchange cannot be brought back in
  // step (an upload beyond its limits). The link is not open afterwards.
  virtual void Abandon() {}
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

  UploadLists uploads;
  // Until an END line shows where a timed-out answer stops, END lines that
  // name another table end that stale answer, not the current upload.
  bool outOfStep = false;
  // Monotonic ms after which an upload on this link gives up, whatever it
  // still receives (the closing exchange); 0 for none.
  int64_t uploadDeadlineMs = 0;

 private:
  bool discardPending = false;
};

// A link that table functions may use: not null and open.
inline bool Usable(CClient *link) { return link && link->IsOpen(); }

}  // namespace vantrel
