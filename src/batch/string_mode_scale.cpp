/*
 * Runs the string-mode transfers over StringModeLink objects, whose destructor closes the
 * connection on every return. Sending converts the file into the shared text, which is emptied
 * first because conversion appends to it. A single scale is connected before the conversion, while
 * a list is worked through only once the text is ready. Reading back loads the template and opens
 * the output before it asks the scale for its table.
 */
#include "batch/string_mode_scale.h"

#include <fstream>
#include <string>
#include <vector>

#include "batch/string_mode.h"
#include "batch/text_lines.h"
#include "platform/clock.h"
#include "tables/clock.h"
#include "tables/connect.h"
#include "tables/plu.h"

namespace vantrel {

namespace {

constexpr int kAttempts = 5;
constexpr int kTimeoutMs = 3000;
constexpr int kBufferSize = 1024;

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

int StringModeToScale(const char *path, const char *address) {
  StringModeLink link(address);
  // Returning here leaves the shared text of an earlier run in place.
  if (!link.Get()) return kNoConnection;
  std::string &text = TheStringModeText();
  text.clear();
  int converted = ConvertFile(path, text);
  if (converted != kStringOk) return converted;
  // What the scale makes of the text is not waited for: nothing is read.
  link.Get()->SendLine(text);
  return kStringOk;
}

int StringModeToScaleList(const char *path, const char *listPath) {
  std::string &text = TheStringModeText();
  text.clear();
  int converted = ConvertFile(path, text);
  if (converted != kStringOk) return converted;
  std::vector<std::string> addresses;
  if (!ReadTextLines(listPath, kListLineChars, addresses)) return kListUnreadable;
  for (const std::string &address : addresses) {
    if (IsSkippedLine(address)) continue;
    // The link lives for one pass of the loop, so each connection is closed before the next
    // address is tried.
    StringModeLink link(address.c_str());
    if (!link.Get()) return kNoConnection;
    link.Get()->SendLine(text);
  }
  return kStringOk;
}

int StringModeFromScale(const char *address, const char *outputPath) {
  StringModeLink link(address);
  if (!link.Get()) return kNoConnectionFromScale;
  TheStringModeText().clear();
  StepList steps;
  int loaded = LoadStringModeSteps(steps);
  if (loaded != kStringOk) return loaded;
  if (!outputPath) return kOutputUncreatable;
  // Opening empties an existing file, so the template and the path are checked first; a missing
  // template leaves the old file alone.
  std::ofstream out(outputPath, std::ios::binary | std::ios::trunc);
  if (!out.is_open()) return kOutputUncreatable;
  CClient &scale = *link.Get();
  if (TableGet(PluTable(), &scale, 1) == 1 && TableGetFirst(PluTable(), &scale) > 0) {
    WriteRecordLines(steps, UploadsOf(PluTable(), scale), out);
  }
  // A full disk shows only as a failed write or, for the last buffered
  // bytes, as a failed close; either way the file does not hold the table.
  out.close();
  return out.fail() ? kOutputUncreatable : kStringOk;
}

}  // namespace vantrel
