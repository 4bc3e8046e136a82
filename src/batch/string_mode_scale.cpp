#include "batch/string_mode_scale.h"

#include <fstream>
#include <string>
#include <vector>

#include "batch/string_mode.h"
#include "batch/text_lines.h"
#include "platform/clock.h"
#include "tables/link_lifecycle.h"
#include "tables/plu.h"

namespace vantrel {

namespace {

constexpr int kAttempts = 5;
constexpr int kTimeoutMs = 3000;
constexpr int kBufferSize = 1024;

// The whole text in one send, then the confirming exchange: a scale that
// did not take it is a scale the text did not reach.
int DownloadStringModeText(CClient &link, const std::string &text) {
  return link.SendLine(text) && ConfirmIfAsked(link) ? kStringOk : kNoConnection;
}

}  // namespace

StringModeLink::StringModeLink(const char *address) {
  platform::SleepMs(10);
  // Stops at the first success. After five failures link_ is still null, so callers must test
  // Get() before using it.
  for (int attempt = 0; attempt < kAttempts && !link_; ++attempt) {
    link_ = OpenTcpLink(address, TcpSettings{kTimeoutMs, kTimeoutMs, kBufferSize},
                        ConnectCheck::Required);
  }
}

StringModeLink::~StringModeLink() { CloseLink(link_.release()); }

int StringModeToScale(const char *path, const char *address, std::string &collected) {
  StringModeLink link(address);
  if (!link.Get()) return kNoConnection;
  collected.clear();
  int converted = ConvertFile(path, collected);
  if (converted != kStringOk) return converted;
  return DownloadStringModeText(*link.Get(), collected);
}

int StringModeToScaleList(const char *path, const char *listPath, std::string &collected) {
  collected.clear();
  int converted = ConvertFile(path, collected);
  if (converted != kStringOk) return converted;
  std::vector<std::string> addresses;
  if (!ReadTextLines(listPath, kListLineChars, addresses)) return kListUnreadable;
  for (const std::string &address : addresses) {
    if (IsSkippedLine(address)) continue;
    StringModeLink link(address.c_str());
    if (!link.Get()) return kNoConnection;
    if (int sent = DownloadStringModeText(*link.Get(), collected); sent != kStringOk) return sent;
  }
  return kStringOk;
}

int StringModeFromScale(const char *address, const char *outputPath, std::string &collected) {
  StringModeLink link(address);
  if (!link.Get()) return kNoConnectionFromScale;
  collected.clear();
  StepList steps;
  int loaded = LoadStringModeSteps(steps);
  if (loaded != kStringOk) return loaded;
  if (!outputPath) return kOutputUncreatable;
  std::ofstream out(outputPath, std::ios::binary | std::ios::trunc);
  if (!out.is_open()) return kOutputUncreatable;
  CClient &scale = *link.Get();
  if (UploadFlatTable(PluTable(), &scale, 1) == 1 && TableFirstUploaded(PluTable(), &scale) > 0) {
    WriteRecordLines(steps, UploadsOf(PluTable(), scale), out);
  }
  // A full disk shows only as a failed write or, for the last buffered
  // bytes, as a failed close; either way the file does not hold the table.
  out.close();
  return out.fail() ? kOutputUncreatable : kStringOk;
}

}  // namespace vantrel
