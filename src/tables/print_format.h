// Print formats: a label format (LAB) with any number of items (LAS) under
// it, closed by LAE. Items are staged apart from their formats, keyed by the
// format number, and joined to every staged format of that number on sending.
#pragma once

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "protocol/transfer.h"
#include "vantrel/vantrel.h"

namespace vantrel {

// The LAB line: 38 fields after the code. Param4 is last in memory but
// travels between the TextA and TextB blocks.
const TableSchema &PrintFormatSchema();
// The LAS line: Value1 to Value12.
const TableSchema &PrintFormatItemSchema();

using PrintFormatItems = std::map<int32_t, std::vector<PrintFormatItemRecord>>;

// The process-wide staging: formats in order, items by format number.
struct PrintFormatStaging {
  RecordList formats{sizeof(PrintFormatRecord)};
  PrintFormatItems items;
};
PrintFormatStaging &ThePrintFormatStaging();

// What a link keeps of its last print-format upload: the formats in order,
// the items by format number, and a walk cursor per number once a walk of
// that number has begun.
struct PrintFormatUploads {
  RecordList formats{sizeof(PrintFormatRecord)};
  PrintFormatItems items;
  std::map<int32_t, std::size_t> itemCursors;
};
PrintFormatUploads &PrintFormatUploadsOf(CClient &link);

// Fed the fields of every received line of a print-format upload, in order,
// into the link's format list and item map.
class PrintFormatParser {
 public:
  // The observer, when given, hears Progress(formats - 1) after each LAE.
  explicit PrintFormatParser(PrintFormatUploads &into, TransferObserver *observer = nullptr)
      : into_(into), observer_(observer) {}

  void Feed(const std::vector<std::string_view> &fields);
  // An END line inside a format does not end the upload.
  bool AtTopLevel() const { return !inFormat_; }

 private:
  PrintFormatUploads &into_;
  TransferObserver *observer_;
  bool inFormat_ = false;
  int32_t number_ = 0;
};

// The nested download of the staging. The observer hears Started(formats)
// before the first format and Progress(position) after each LAE line.
bool DownloadPrintFormats(CClient &link, const PrintFormatStaging &staging,
                          TransferObserver *observer = nullptr);
// The nested upload into the link's lists (emptied first, item cursors
// included). Started(-1) after the command line.
bool UploadPrintFormats(CClient &link, int32_t n, ArgForm form,
                        TransferObserver *observer = nullptr);

// The transfers of the exports and the window workers: 1 on success, 0 on
// failure or for a null or closed link. The window passes ArgForm::Signed,
// the export ArgForm::Unsigned.
int DownloadPrintFormatTable(CClient *link, TransferObserver *observer = nullptr);
int UploadPrintFormatTable(CClient *link, int32_t n, ArgForm form,
                           TransferObserver *observer = nullptr);

// Export bodies.
void InitPrintFormat(PrintFormatRecord &record);
void InitPrintFormatItem(PrintFormatItemRecord &record);
int ClearPrintFormat(CClient *link, int32_t n);
int RestartPrintFormatStaging();
int StagePrintFormat(const PrintFormatRecord &record);
int RestartPrintFormatItemStaging(int32_t number);
int StagePrintFormatItem(int32_t number, const PrintFormatItemRecord &record);
int FirstUploadedPrintFormat(CClient *link);
int NextUploadedPrintFormat(CClient *link, PrintFormatRecord &record);
int FirstUploadedPrintFormatItem(CClient *link, int32_t number);
int NextUploadedPrintFormatItem(CClient *link, int32_t number, PrintFormatItemRecord &record);

}  // namespace vantrel
