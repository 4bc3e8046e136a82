// Feeds arbitrary bytes to the nested parsers (sales reports, print formats)
// as a scale's answer lines, and to the custom table as a definition file
// followed by answer lines: no input may crash them or leave a text field
// without its terminator.
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>

#include "protocol/client.h"
#include "tables/custom.h"
#include "tables/print_format.h"
#include "tables/report.h"

namespace {

using namespace vantrel;

// Answers from the input's CR LF separated lines, then times out.
class ScriptLink : public CClient {
 public:
  explicit ScriptLink(std::string_view input) {
    for (std::size_t start = 0; start < input.size();) {
      std::size_t end = input.find("\r\n", start);
      if (end == std::string_view::npos) end = input.size();
      lines_.emplace_back(input.substr(start, end - start));
      start = end + 2;
    }
  }
  bool SendLine(std::string_view) override { return true; }
  bool ReceiveLine(std::string &line) override {
    if (lines_.empty()) return false;
    line = std::move(lines_.front());
    lines_.pop_front();
    return true;
  }
  bool IsOpen() override { return true; }

 private:
  std::deque<std::string> lines_;
};

template <std::size_t N>
void CheckTerminated(const char (&text)[N]) {
  if (std::memchr(text, 0, N) == nullptr) __builtin_trap();
}

void CheckReports(ScriptLink &link) {
  ReportRecord r;
  ReportUploads(link).First();
  while (ReportUploads(link).Next(&r)) {
    CheckTerminated(r.Detail11);
    CheckTerminated(r.Detail14);
    CheckTerminated(r.Detail16);
  }
}

void CheckFormats(ScriptLink &link) {
  PrintFormatRecord f;
  PrintFormatUploadsOf(link).formats.First();
  while (PrintFormatUploadsOf(link).formats.Next(&f)) {
    CheckTerminated(f.Name);
    for (const auto &t : f.TextA) CheckTerminated(t);
    for (const auto &t : f.TextB) CheckTerminated(t);
  }
}

void CheckCustom(ScriptLink &link) {
  static CustomRecord r;
  UploadsOf(CustomTable(), link).First();
  while (UploadsOf(CustomTable(), link).Next(&r)) {
    for (const auto &t : r.Text) CheckTerminated(t);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string_view input(reinterpret_cast<const char *>(data), size);
  {
    ScriptLink link(input);
    UploadReports(link, 0, ArgForm::Unsigned);
    CheckReports(link);
  }
  {
    ScriptLink link(input);
    UploadPrintFormats(link, 0, ArgForm::Unsigned);
    CheckFormats(link);
  }
  {
    // The same bytes as a definition, then as the lines of that table.
    TableSchema schema{"", sizeof(CustomRecord), {}};
    ReadCustomDefinition(input, schema);
    ScriptLink link(input);
    UploadTable(link, schema, 0, ArgForm::Unsigned, UploadsOf(CustomTable(), link));
    CheckCustom(link);
  }
  return 0;
}
