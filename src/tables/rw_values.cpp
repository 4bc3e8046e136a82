#include "tables/rw_values.h"

#include <vector>

#include "protocol/codec.h"
#include "protocol/transfer.h"

namespace vantrel {

namespace {

using Fields = std::vector<std::string_view>;

// Hands field 2 of every line of code for number to take.
template <typename Take>
bool ReadNumbered(CClient &link, std::string_view code, int32_t number, Take take) {
  std::string request = CommandLine("UPL", code, number, ArgForm::Signed);
  return RunUpload(link, request, {code}, [&](const Fields &f) {
    // The size is tested first, so that f[1] and f[2] exist. A line for another number is skipped
    // without failing the exchange, so a true result alone does not prove that take has run.
    if (f.size() < 3 || f[0] != code || ReadDecimal(f[1], 0) != number) return;
    take(f[2]);
  });
}

}  // namespace

bool DownloadRWSpec(CClient &link, int32_t number, int32_t value) {
  return DownloadLine(link, "RWS", LineBuilder("RWS").Signed(number).Signed(value).Take());
}

bool UploadRWSpec(CClient &link, int32_t number, int32_t &value) {
  return ReadNumbered(link, "RWS", number, [&](std::string_view v) { value = ReadDecimal(v, 0); });
}

bool DownloadRWText(CClient &link, int32_t number, std::string_view text) {
  if (!TextTravels(text, true)) return RefuseDownload();
  return DownloadLine(link, "RWT", LineBuilder("RWT").Signed(number).Text(text).Take());
}

bool UploadRWText(CClient &link, int32_t number, char *text) {
  return ReadNumbered(link, "RWT", number,
                      [&](std::string_view v) { DecodeText(text, kRWTextSize, v); });
}

}  // namespace vantrel
