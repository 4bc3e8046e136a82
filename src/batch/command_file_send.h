// The send worker of KQ_SetSF_Window: a command-file text to one scale in
// pieces of 1024 bytes, reporting the bytes sent after each piece.
#pragma once

#include <cstddef>
#include <string_view>

#include "protocol/client.h"
#include "protocol/transfer.h"
#include "run/transfer_task.h"

namespace vantrel {

inline constexpr std::size_t kCommandFilePieceBytes = 1024;

// The text in pieces, each by one SendLine, then the confirming exchange
// where the link confirms downloads. Started with the text's length, and
// after each piece Progress with the bytes sent so far less one. An empty
// text sends nothing and succeeds.
bool DownloadCommandFileText(CClient &link, std::string_view text, TransferObserver *observer);

// The worker of every row, all sending the one text, which outlives the
// run and does not change while it goes.
TransferWorker CommandFileDownloadWorker(std::string_view text);

}  // namespace vantrel
