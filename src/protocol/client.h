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

  UploadLists uploads;
};

// A link that table functions may use: not null and open.
inline bool Usable(CClient *link) { return link && link->IsOpen(); }

}  // namespace vantrel
