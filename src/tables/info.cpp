/*
 * Moves the scale's information record between the link and an InfoRecord. An upload hands each
 * received line to a handler that picks the members to fill by the line's code; a download builds
 * a single line from three Inf members.
 */
#include "tables/info.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "protocol/codec.h"
#include "protocol/transfer.h"

namespace vantrel {

namespace {

using Fields = std::vector<std::string_view>;

template <std::size_t N>
void TextFrom(char (&dest)[N], const Fields &fields, std::size_t i) {
  // A field missing from a short line leaves its member untouched, which after InitInfo means
  // empty.
  if (i < fields.size()) DecodeText(dest, N, fields[i]);
}

void IntFrom(int32_t &dest, const Fields &fields, std::size_t i) {
  if (i < fields.size()) dest = ReadDecimal(fields[i], 0);
}

void TakeInfoLine(InfoRecord &r, const Fields &f) {
  // Field 0 is the line's code, so data starts at index 1. Lines with another code change nothing.
  if (f[0] == "INA") {
    TextFrom(r.InaText1, f, 1);
    TextFrom(r.InaText2, f, 2);
    IntFrom(r.ConnectType, f, 3);
  } else if (f[0] == "INF") {
    TextFrom(r.InfText1, f, 1);
    TextFrom(r.InfText2, f, 2);
    IntFrom(r.InfNumber, f, 3);
    TextFrom(r.InfText3, f, 4);
  }
}

}  // namespace

void InitInfo(InfoRecord &record) { std::memset(&record, 0, sizeof record); }

bool DownloadInfo(CClient &link, const InfoRecord &record) {
  const std::string_view text1 = FieldText(record.InfText1, sizeof record.InfText1);
  const std::string_view text2 = FieldText(record.InfText2, sizeof record.InfText2);
  // Written as they are, without the text encoder.
  if (!TextTravels(text1, false) || !TextTravels(text2, false)) return RefuseDownload();
  LineBuilder line("INF");
  line.Field(text1).Field(text2).Signed(record.InfNumber);
  return DownloadLine(link, "INF", line.Line());
}

bool UploadInfo(CClient &link, InfoRecord &record) {
  if (!SendFixedLine(link, CommandLine("UPL", "INF"))) return false;
  // Cleared only now, so a request that could not be sent leaves the caller's values intact.
  InitInfo(record);
  // The record comes in two lines; a scale may end it naming either.
  static constexpr std::string_view kEndsToo[] = {"INA"};
  return ReceiveUpload(link, {"INF", 0, kEndsToo},
                       [&](const Fields &fields) { TakeInfoLine(record, fields); });
}

}  // namespace vantrel
