// The 23 user-visible texts of the windows, replaceable at load time from a
// ".lang" file beside the library, and how a file beside the library is
// named (SiblingPath), which the batch settings file's path is named by too.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace vantrel {

inline constexpr int kInterfaceStringSlots = 23;
inline constexpr std::size_t kInterfaceStringMaxUnits = 259;

// Slot numbers as the windows use them (1-based, file order).
enum InterfaceString : int {
  kStrDownloadPlu = 1,
  kStrUploadPlu = 2,
  kStrUploadReport = 3,
  kStrDownloadTc1 = 4,
  kStrUploadTc1 = 5,
  kStrDownloadPrintFormat = 6,
  kStrUploadPrintFormat = 7,
  kStrDownloadFont = 8,
  kStrDownloadBitmap = 9,
  kStrAddress = 10,
  kStrName = 11,
  kStrProgress = 12,
  kStrStillInProgress = 13,
  kStrDone = 14,
  kStrNetworkError = 15,
  kStrDownloadFile = 16,
  kStrUploadFile = 17,
  kStrDeviceSearching = 18,
  kStrConnecting = 19,
  kStrConnected = 20,
  kStrError = 21,
  kStrSearching = 22,
  kStrSearchFinished = 23,
};

// Texts the windows show beyond the 23 slots. A ".lang" file gives them
// by name after its 23rd line, one "Name=text" line each, Name spelt as
// below ("SummaryFailed=%3 fehlgeschlagen, %1 von %2 Waagen fertig"); the
// ones it leaves out keep their English defaults.
// "%1", "%2" ... stand for the values filled in, "%%" for a "%".
enum class NamedString : int {
  SummaryDone,    // "%1 of %2 scales done"
  SummaryFailed,  // "%1 of %2 scales done, %3 failed"
  ReasonNotConfirmed,
  ReasonNotConnected,
  ReasonUnexpected,
  Count,
};

// Replaces the library file's ".so" suffix, with any version numbers after
// it, by ext (".lang" or ".ini"); a name without ".so" has its extension
// replaced, or ext appended.
std::string SiblingPath(std::string_view libraryPath, std::string_view ext);

// Reads the interface strings for a library at libraryPath: defaults first,
// then the ".lang" file beside it when it opens. Called once at load; tests
// call it directly.
void LoadInterfaceStrings(std::string_view libraryPath);

// Slot text (1 to 23) as UTF-16 units and as UTF-8.
const std::u16string &InterfaceStringUnits(int slot);
std::string InterfaceStringUtf8(int slot);
// 23 when the ".lang" file was opened, else 0.
int InterfaceStringCount();

std::string NamedStringUtf8(NamedString which);
// The name a ".lang" file gives it by ("SummaryDone").
std::string NamedStringKey(NamedString which);
// format with "%1" to "%9" replaced by values, in that order, and "%%" by
// "%"; a placeholder without a value is left out. Nothing else in the text
// is read as a format, so a ".lang" file cannot make it read more values.
std::string FillIn(std::string_view format, std::initializer_list<std::string_view> values);

}  // namespace vantrel
