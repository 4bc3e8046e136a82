#include "batch/command_file_list.h"

#include <fstream>
#include <string>

#include "batch/command_file_engine.h"
#include "batch/command_file_send.h"
#include "links/device_list.h"
#include "platform/window_plugin.h"
#include "protocol/transfer.h"
#include "tables/link_lifecycle.h"
#include "ui/device_search_dialog.h"
#include "resources/interface_strings.h"
#include "ui/link_row_label.h"
#include "ui/window_run.h"

namespace vantrel {

int DownloadCommandFileToList(const char *list, const char *file, std::string &text) {
  BatchSettings settings = ReadBatchSettings();
  std::string targets = list && *list ? list : settings.tcpList;
  std::string path = file && *file ? file : settings.txFile;
  if (!CommandFileReadable(path)) return 2;
  // The host gives no window here: the one it has active owns the list.
  RunDeviceSearchWindow(targets, settings.udpSearch, settings.autoClose,
                        platform::ActiveWindowOfThisThread());
  if (TheDeviceList().Count() == 0) {
    // Finding nothing is a run with no entries: no outcome of an older run
    // may pass for this one's.
    TheDeviceList().SetOutcomes({});
    return 0;
  }
  if (!ConvertCommandFileText(settings, path, text)) {
    // Nothing went to any scale: no row ran.
    TheDeviceList().SetOutcomes({});
    CloseDeviceList();
    RefuseDownload();
    return 1;
  }
  DownloadCommandFileWindow(text, nullptr, settings.autoClose);
  CloseDeviceList();
  return 0;
}

int DownloadCommandFileWindow(std::string_view text, void *parentWindow, int autoClose) {
  return RunTransferWindow({kStrDownloadFile, CommandFileDownloadWorker(text), 0}, parentWindow,
                           autoClose, LinkRowLabel);
}

}  // namespace vantrel
