// The send worker of KQ_SetSF_Window: the command-file text to one scale in
// pieces of 1024 bytes, reporting the bytes sent after each piece.
#pragma once

#include "run/transfer_task.h"

namespace vantrel {

inline constexpr std::size_t kCommandFilePieceBytes = 1024;

int CommandFileSendWorker(TransferTask &task);

}  // namespace vantrel
