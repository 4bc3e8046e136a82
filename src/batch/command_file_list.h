// The command file to many scales: the device list window connects the
// listed scales and searches for more, then the progress window sends the
// converted text to every link of the device list.
#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// Vantrel_TxList: 0 after the run, 2 the file cannot be read. Converts
// into text, the command-file text.
int DownloadCommandFileToList(const char *list, const char *file, std::string &text);
// KQ_SetSF_Window: text to every link of the device list; 0 for an empty
// device list, else 1 after the run.
int DownloadCommandFileWindow(std::string_view text, void *parentWindow, int autoClose);

}  // namespace vantrel
