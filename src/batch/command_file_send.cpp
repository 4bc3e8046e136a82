#include "batch/command_file_send.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "batch/command_file_text.h"
#include "protocol/transfer.h"

namespace vantrel {

namespace {

int32_t CountOf(std::size_t bytes) {
  return static_cast<int32_t>(
      std::min<std::size_t>(bytes, static_cast<std::size_t>(std::numeric_limits<int32_t>::max())));
}

}  // namespace

int CommandFileSendWorker(TransferTask &task) {
  CClient *link = task.link;
  if (!link || !link->IsOpen()) return 0;
  // Every worker reads the one text; nothing changes it while they run.
  std::string_view text = TheCommandFileText();
  if (text.empty()) return 1;
  task.total = CountOf(text.size());
  for (std::size_t sent = 0; sent < text.size();) {
    std::string_view piece = text.substr(sent, kCommandFilePieceBytes);
    if (!link->SendLine(piece)) return 0;
    sent += piece.size();
    task.done = CountOf(sent) - 1;
    task.PostProgress();
  }
  return ConfirmIfAsked(*link) ? 1 : 0;
}

}  // namespace vantrel
