#include "tables/print_format.h"

#include <string>

#include "protocol/codec.h"

namespace vantrel {

namespace {

constexpr std::string_view kFormatEnd = "LAE";

// One format line, the items staged under its number, and its LAE line.
bool SendFormat(CClient &link, const PrintFormatStaging &staging, const PrintFormatRecord &format,
                std::string &line) {
  if (!SendRecordLine(link, PrintFormatSchema(), &format, line)) return false;
  // Looked up with find, since [] would add an empty list and cannot be used on the const staging.
  // A format without items goes out as its LAB line followed directly by LAE.
  auto items = staging.items.find(format.Number);
  if (items != staging.items.end()) {
    for (const PrintFormatItemRecord &item : items->second) {
      if (!SendRecordLine(link, PrintFormatItemSchema(), &item, line)) return false;
    }
  }
  return SendFixedLine(link, LineBuilder(kFormatEnd).Line());
}

// Every staged format, and the items that go with it.
bool FormatsTravel(const PrintFormatStaging &staging) {
  if (!EveryRecordTravels(PrintFormatSchema(), staging.formats)) return false;
  for (const auto &[number, items] : staging.items) {
    for (const PrintFormatItemRecord &item : items) {
      if (!RecordTravels(PrintFormatItemSchema(), &item)) return false;
    }
  }
  return true;
}

}  // namespace

PrintFormatStaging &ThePrintFormatStaging() {
  static PrintFormatStaging staging;
  return staging;
}

// Works as a two-state machine. Outside a format only a LAB line counts; inside one only LAS and
// LAE do, and other lines are dropped.
void PrintFormatParser::Feed(const std::vector<std::string_view> &fields) {
  if (fields.empty()) return;
  if (!inFormat_) {
    if (fields[0] != PrintFormatSchema().code) return;
    PrintFormatRecord format;
    ParseRecordLine(PrintFormatSchema(), fields, &format);
    into_.formats.Append(&format);
    // Items are filed under the number of the LAB line that opened the format, so it is held until
    // the next LAB replaces it.
    number_ = format.Number;
    inFormat_ = true;
    return;
  }
  if (fields[0] == kFormatEnd) {
    inFormat_ = false;
    if (observer_) observer_->Progress(static_cast<int32_t>(into_.formats.Count()) - 1);
  } else if (fields[0] == PrintFormatItemSchema().code) {
    PrintFormatItemRecord item;
    ParseRecordLine(PrintFormatItemSchema(), fields, &item);
    // Two uploaded formats with the same number share one list, with the items of the second after
    // those of the first.
    into_.items[number_].push_back(item);
  }
}

bool DownloadPrintFormats(CClient &link, const PrintFormatStaging &staging,
                          TransferObserver *observer) {
  const std::string_view code = PrintFormatSchema().code;
  if (!FormatsTravel(staging)) return RefuseDownload();
  if (!SendFixedLine(link, CommandLine("DWL", code))) return false;
  const std::size_t count = staging.formats.Count();
  if (observer) observer->Started(static_cast<int32_t>(count));
  std::string line;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0 && link.Capabilities().PeerGone()) return false;
    const auto &format = *static_cast<const PrintFormatRecord *>(staging.formats.At(i));
    if (!SendFormat(link, staging, format, line)) return false;
    if (observer) observer->Progress(static_cast<int32_t>(i));
  }
  return EndDownload(link, code);
}

PrintFormatUploads &PrintFormatUploadsOf(CClient &link) {
  // The slot number is drawn once, on the first call, and then serves every link; the lists
  // themselves belong to the link's own tables.
  static const std::size_t slot = LinkTableSlots::NewSlot();
  return link.tables.Get<PrintFormatUploads>(slot);
}

bool UploadPrintFormats(CClient &link, int32_t n, ArgForm form, TransferObserver *observer) {
  PrintFormatUploads &lists = PrintFormatUploadsOf(link);
  lists.formats.Clear();
  lists.items.clear();
  // Cursors into the old item lists would point into released records.
  lists.itemCursors.clear();
  if (!OpenUpload(link, PrintFormatSchema().code, n, form, observer)) return false;
  PrintFormatParser parser(lists, observer);
  static constexpr std::string_view kEndsToo[] = {"LAS", kFormatEnd};
  return ReceiveNestedUpload(
      link, {PrintFormatSchema().code, sizeof(PrintFormatRecord), kEndsToo, &lists.formats.held},
      [&](const std::vector<std::string_view> &fields) { parser.Feed(fields); },
      [&] { return parser.AtTopLevel(); });
}

int DownloadPrintFormatTable(CClient *link, TransferObserver *observer) {
  if (!Usable(link)) return 0;
  return DownloadPrintFormats(*link, ThePrintFormatStaging(), observer) ? 1 : 0;
}

int UploadPrintFormatTable(CClient *link, int32_t n, ArgForm form, TransferObserver *observer) {
  if (!Usable(link)) return 0;
  return UploadPrintFormats(*link, n, form, observer) ? 1 : 0;
}

void InitPrintFormat(PrintFormatRecord &record) { InitRecord(PrintFormatSchema(), &record); }

void InitPrintFormatItem(PrintFormatItemRecord &record) {
  InitRecord(PrintFormatItemSchema(), &record);
}

int ClearPrintFormat(CClient *link, int32_t n) {
  if (!Usable(link)) return 0;
  return ClearTable(*link, PrintFormatSchema().code, n) ? 1 : 0;
}

int RestartPrintFormatStaging() {
  PrintFormatStaging &staging = ThePrintFormatStaging();
  staging.formats.Clear();
  staging.items.clear();
  return 1;
}

int StagePrintFormat(const PrintFormatRecord &record) {
  ThePrintFormatStaging().formats.Append(&record);
  return 1;
}

int RestartPrintFormatItemStaging(int32_t number) {
  ThePrintFormatStaging().items[number].clear();
  return 1;
}

int StagePrintFormatItem(int32_t number, const PrintFormatItemRecord &record) {
  ThePrintFormatStaging().items[number].push_back(record);
  return 1;
}

int FirstUploadedPrintFormat(CClient *link) {
  if (!Usable(link)) return 0;
  return static_cast<int>(PrintFormatUploadsOf(*link).formats.First());
}

int NextUploadedPrintFormat(CClient *link, PrintFormatRecord &record) {
  if (!Usable(link)) return 0;
  return PrintFormatUploadsOf(*link).formats.Next(&record) ? 1 : 0;
}

int FirstUploadedPrintFormatItem(CClient *link, int32_t number) {
  if (!Usable(link)) return 0;
  PrintFormatUploads &lists = PrintFormatUploadsOf(*link);
  lists.itemCursors[number] = 0;
  auto items = lists.items.find(number);
  return items == lists.items.end() ? 0 : static_cast<int>(items->second.size());
}

int NextUploadedPrintFormatItem(CClient *link, int32_t number, PrintFormatItemRecord &record) {
  if (!Usable(link)) return 0;
  PrintFormatUploads &lists = PrintFormatUploadsOf(*link);
  // A number whose walk was not started since the last upload has no cursor.
  auto cursor = lists.itemCursors.find(number);
  if (cursor == lists.itemCursors.end()) return 0;
  auto items = lists.items.find(number);
  if (items == lists.items.end() || cursor->second >= items->second.size()) return 0;
  record = items->second[cursor->second++];
  return 1;
}

}  // namespace vantrel
