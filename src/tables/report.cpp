#include "tables/report.h"

#include <algorithm>
#include <cstddef>

#include "protocol/codec.h"

namespace vantrel {

namespace {

// Reads the fields the line carries into the record and leaves the rest:
// that is what lets a shorter RES line inherit from the one before it.
void ReadPresentFields(const TableSchema &schema, const std::vector<std::string_view> &fields,
                       void *record) {
  // Field 0 is the code, so fields must not be empty here; Feed has made sure of that. A RES line
  // with three values gives n = 3: Detail1 to Detail3 are read and Detail4 to Detail16 keep what
  // they held. Values beyond the schema are ignored.
  std::size_t n = std::min(fields.size() - 1, schema.fields.size());
  for (std::size_t i = 0; i < n; ++i) ReadField(schema.fields[i], fields[i + 1], record);
}

}  // namespace

// A few report columns name what a field gets when it is present but does
// not read (an integer) or is empty (a real); that differs from the Init
// value, so their specs carry WithReadDefault.

const TableSchema &ReportHeaderSchema() {
  static const TableSchema schema{
      "REP",
      sizeof(ReportRecord),
      {
          YearField("Year", offsetof(ReportRecord, Year)),
          WithReadDefault(IntField("Month", offsetof(ReportRecord, Month), 1), 1),
          WithReadDefault(IntField("Day", offsetof(ReportRecord, Day), 1), 1),
          IntField("Hour", offsetof(ReportRecord, Hour)),
          IntField("Minute", offsetof(ReportRecord, Minute)),
          IntField("Second", offsetof(ReportRecord, Second)),
          IntField("ReportNumber", offsetof(ReportRecord, ReportNumber)),
          IntField("Header8", offsetof(ReportRecord, Header8)),
          IntField("Header9", offsetof(ReportRecord, Header9)),
      }};
  return schema;
}

const TableSchema &ReportDetailSchema() {
  // Measured on Detail11 but used for Detail11 to Detail14, so these four must stay the same size.
  // Detail16 is measured on its own.
  constexpr std::size_t kText = sizeof(ReportRecord::Detail11);
  static const TableSchema schema{
      "RES",
      sizeof(ReportRecord),
      {
          IntField("Detail1", offsetof(ReportRecord, Detail1)),
          WithReadDefault(RealField("Detail2", offsetof(ReportRecord, Detail2)), 1.0),
          WithReadDefault(IntField("Detail3", offsetof(ReportRecord, Detail3)), 1),
          IntField("Detail4", offsetof(ReportRecord, Detail4)),
          IntField("Detail5", offsetof(ReportRecord, Detail5)),
          RealField("Detail6", offsetof(ReportRecord, Detail6)),
          RealField("Detail7", offsetof(ReportRecord, Detail7)),
          IntField("Detail8", offsetof(ReportRecord, Detail8)),
          IntField("Detail9", offsetof(ReportRecord, Detail9)),
          RealField("Detail10", offsetof(ReportRecord, Detail10)),
          TextField("Detail11", offsetof(ReportRecord, Detail11), kText),
          TextField("Detail12", offsetof(ReportRecord, Detail12), kText),
          TextField("Detail13", offsetof(ReportRecord, Detail13), kText),
          TextField("Detail14", offsetof(ReportRecord, Detail14), kText),
          RealField("Detail15", offsetof(ReportRecord, Detail15)),
          TextField("Detail16", offsetof(ReportRecord, Detail16), sizeof(ReportRecord::Detail16)),
      }};
  return schema;
}

// A REP line counts only outside a report and RES and REE only inside one; other lines are
// dropped. AtTopLevel follows from the same flag, so a report without its REE line keeps an END
// line from closing the upload.
void ReportParser::Feed(const std::vector<std::string_view> &fields) {
  if (fields.empty()) return;
  if (!inReport_) {
    if (fields[0] == ReportHeaderSchema().code) StartReport(fields);
    return;
  }
  if (fields[0] == "REE") {
    inReport_ = false;
  } else if (fields[0] == ReportDetailSchema().code) {
    AddDetail(fields);
  }
}

void ReportParser::StartReport(const std::vector<std::string_view> &fields) {
  // Zeroes the whole work record, detail part included, before the header.
  ParseRecordLine(ReportHeaderSchema(), fields, &work_);
  // Taken from the header, so a report without any RES line still counts although it leaves no
  // record. Report numbers 3, 7 and 5 give 7.
  greatest_ = std::max(greatest_, work_.ReportNumber);
  inReport_ = true;
}

void ReportParser::AddDetail(const std::vector<std::string_view> &fields) {
  ReadPresentFields(ReportDetailSchema(), fields, &work_);
  // The work record goes in whole, header included, and is not reset afterwards, so the next RES
  // line starts from these values.
  into_.Append(&work_);
  // The count runs over all reports of the upload: the first detail of a second report that
  // follows three details gives Progress(3).
  if (observer_) observer_->Progress(static_cast<int32_t>(into_.Count()) - 1);
}

RecordList &ReportUploads(CClient &link) {
  static const std::size_t slot = LinkTableSlots::NewSlot();
  return link.tables.Get<RecordList>(slot, sizeof(ReportRecord));
}

ReportUpload UploadReports(CClient &link, int32_t n, ArgForm form, TransferObserver *observer) {
  RecordList &list = ReportUploads(link);
  list.Clear();
  if (!OpenUpload(link, ReportHeaderSchema().code, n, form, observer)) return {};
  ReportParser parser(list, observer);
  static constexpr std::string_view kEndsToo[] = {"RES", "REE"};
  bool ok = ReceiveNestedUpload(
      link, {ReportHeaderSchema().code, sizeof(ReportRecord), kEndsToo, &list.held},
      [&](const std::vector<std::string_view> &fields) { parser.Feed(fields); },
      [&] { return parser.AtTopLevel(); });
  // Unlike the flat tables, a report upload that did not finish keeps
  // nothing, so a host never takes part of the sales for all of them.
  if (!ok) {
    list.Clear();
    return {};
  }
  return {true, parser.Greatest()};
}

ReportUpload UploadReportsAndClear(CClient &link, ArgForm form, TransferObserver *observer) {
  ReportUpload result = UploadReports(link, 1, form, observer);
  // A failed upload must not lead to a clear, since the host then holds none of the reports. A
  // finished one without any REP line has greatest -1 and skips the clear too; with 7 as the
  // greatest, the clear is sent with 7.
  if (result.ok && result.greatest > 0) {
    ClearTable(link, ReportHeaderSchema().code, result.greatest);
  }
  return result;
}

int UploadReportTable(CClient *link, int32_t n, ArgForm form, TransferObserver *observer) {
  if (!Usable(link)) return 0;
  return UploadReports(*link, n, form, observer).ok ? 1 : 0;
}

int UploadReportTableAndClear(CClient *link, ArgForm form, TransferObserver *observer) {
  if (!Usable(link)) return 0;
  return UploadReportsAndClear(*link, form, observer).ok ? 1 : 0;
}

void InitReport(ReportRecord &record) { InitRecord(ReportHeaderSchema(), &record); }

int ClearReport(CClient *link, int32_t n) {
  if (!Usable(link)) return 0;
  return ClearTable(*link, ReportHeaderSchema().code, n) ? 1 : 0;
}

int UploadReportsGreatest(CClient *link, int32_t n) {
  if (!Usable(link)) return 0;
  ReportUpload result = UploadReports(*link, n, ArgForm::Unsigned);
  return result.ok ? result.greatest : 0;
}

int UploadReportsAndClearGreatest(CClient *link) {
  if (!Usable(link)) return 0;
  ReportUpload result = UploadReportsAndClear(*link, ArgForm::Unsigned);
  return result.ok ? result.greatest : 0;
}

int FirstUploadedReport(CClient *link) {
  if (!Usable(link)) return 0;
  return static_cast<int>(ReportUploads(*link).First());
}

int NextUploadedReport(CClient *link, ReportRecord &record) {
  if (!Usable(link)) return 0;
  return ReportUploads(*link).Next(&record) ? 1 : 0;
}

}  // namespace vantrel
