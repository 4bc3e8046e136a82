// Sales reports: upload only, nested. The scale sends a header line (REP),
// any number of detail lines (RES) and an end line (REE) per report; each
// detail becomes one ReportRecord carrying a copy of its report's header.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "protocol/transfer.h"
#include "vantrel/vantrel.h"

namespace vantrel {

// The header fields as they travel on a REP line; their Init defaults are
// those of KQ_InitReport over the whole record.
const TableSchema &ReportHeaderSchema();
// The detail fields as they travel on a RES line; no Init of their own.
const TableSchema &ReportDetailSchema();

// Fed the fields of every received line of a report upload, in order.
// Holds the work record: it is reset only by a REP line, so a RES line
// shorter than the one before it keeps that line's values where it ends.
class ReportParser {
 public:
  // The observer, when given, hears Progress(records - 1) after each
  // record appended for a RES line.
  explicit ReportParser(RecordList &into, TransferObserver *observer = nullptr)
      : into_(into), observer_(observer) {}

  void Feed(const std::vector<std::string_view> &fields);
  // Outside a report an END line closes the upload; inside one it is noise.
  bool AtTopLevel() const { return !inReport_; }
  // The greatest ReportNumber of the REP lines seen, -1 before any.
  int32_t Greatest() const { return greatest_; }

 private:
  void StartReport(const std::vector<std::string_view> &fields);
  void AddDetail(const std::vector<std::string_view> &fields);

  RecordList &into_;
  TransferObserver *observer_;
  ReportRecord work_{};
  bool inReport_ = false;
  int32_t greatest_ = -1;
};

struct ReportUpload {
  bool ok = false;
  int32_t greatest = -1;  // meaningful only when ok
};

// The link's report list, filled by its last report upload.
RecordList &ReportUploads(CClient &link);

// The upload into the link's report list. On any failure the list is left
// empty. The observer hears Started(-1) after the command line and
// Progress(records - 1) after each detail record.
ReportUpload UploadReports(CClient &link, int32_t n, ArgForm form,
                           TransferObserver *observer = nullptr);
// The upload with n = 1 and, when the greatest report number is above 0,
// the clear of that many; the clear's own status is not part of the result.
ReportUpload UploadReportsAndClear(CClient &link, ArgForm form,
                                   TransferObserver *observer = nullptr);

// Bodies of the window workers: 1 on success, 0 on failure or for a null
// or closed link. The window passes ArgForm::Signed.
int UploadReportTable(CClient *link, int32_t n, ArgForm form, TransferObserver *observer);
int UploadReportTableAndClear(CClient *link, ArgForm form, TransferObserver *observer);

// Export bodies.
void InitReport(ReportRecord &record);
int ClearReport(CClient *link, int32_t n);
// The greatest report number (-1 when no report came), 0 on failure.
int UploadReportsGreatest(CClient *link, int32_t n);
int UploadReportsAndClearGreatest(CClient *link);
int FirstUploadedReport(CClient *link);
int NextUploadedReport(CClient *link, ReportRecord &record);

}  // namespace vantrel
