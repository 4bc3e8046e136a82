// The table workers of the window variants. Each runs its table's transfer
// on the task's link, reporting through the task; a null or closed link
// fails at once. Upload workers write n signed.
#pragma once

#include "protocol/transfer.h"
#include "run/transfer_task.h"

namespace vantrel {

// Any flat table, from its schema and lists.
TransferWorker FlatDownloadWorker(const FlatTable &table);
TransferWorker FlatUploadWorker(const FlatTable &table);

// The result of a TS1 upload is the greatest record number or -1, both
// non-zero and so both success.
int Ts1UploadWorker(TransferTask &task);
int Ts1UploadClearWorker(TransferTask &task);
int ReportUploadWorker(TransferTask &task);
int ReportUploadClearWorker(TransferTask &task);
int PrintFormatDownloadWorker(TransferTask &task);
int PrintFormatUploadWorker(TransferTask &task);
int FontDownloadWorker(TransferTask &task);
int BitmapDownloadWorker(TransferTask &task);

}  // namespace vantrel
