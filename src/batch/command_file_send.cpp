#include "batch/command_file_send.h"

#include <algorithm>
#include <limits>

namespace vantrel {

namespace {

// Larger sizes are held at the int32_t maximum instead of turning negative.
int32_t CountOf(std::size_t bytes) {
  return static_cast<int32_t>(
      std::min<std::size_t>(bytes, static_cast<std::size_t>(std::numeric_limits<int32_t>::max())));
}

}  // namespace

bool DownloadCommandFileText(CClient &link, std::string_view text, TransferObserver *observer) {
  if (text.empty()) return true;
  if (observer) observer->Started(CountOf(text.size()));
  for (std::size_t sent = 0; sent < text.size();) {
    std::string_view piece = text.substr(sent, kCommandFilePieceBytes);
    if (!link.SendLine(piece)) return false;
    sent += piece.size();
    if (observer) observer->Progress(CountOf(sent) - 1);
  }
  return ConfirmIfAsked(link);
}

TransferWorker CommandFileDownloadWorker(std::string_view text) {
  return [text](TransferTask &task) {
    CClient *link = task.link;
    if (!Usable(link)) return 0;
    TaskObserver observer(task);
    return DownloadCommandFileText(*link, text, &observer) ? 1 : 0;
  };
}

}  // namespace vantrel
