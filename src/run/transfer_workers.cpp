#include "run/transfer_workers.h"

#include "tables/font_bitmap.h"
#include "tables/print_format.h"
#include "tables/report.h"
#include "tables/ts1.h"

namespace vantrel {

namespace {

// Runs body with the task's link and an observer posting to its window, or
// fails at once for a link that cannot be used.
template <typename Body>
int WithLink(TransferTask &task, Body &&body) {
  CClient *link = task.link;
  if (!Usable(link)) return 0;
  // The observer lives on this stack frame, so body must finish the transfer before it returns and
  // keep no reference to it.
  TaskObserver observer(task);
  return body(*link, observer);
}

}  // namespace

TransferWorker FlatDownloadWorker(const FlatTable &table) {
  return [&table](TransferTask &task) {
    return WithLink(task, [&](CClient &link, TaskObserver &observer) {
      return DownloadTable(link, table.schema, table.staging, &observer) ? 1 : 0;
    });
  };
}

TransferWorker FlatUploadWorker(const FlatTable &table) {
  return [&table](TransferTask &task) {
    return WithLink(task, [&](CClient &link, TaskObserver &observer) {
      return UploadTable(link, table.schema, task.param, ArgForm::Signed, UploadsOf(table, link),
                         &observer)
                 ? 1
                 : 0;
    });
  };
}

int Ts1UploadWorker(TransferTask &task) {
  return WithLink(task, [&](CClient &link, TaskObserver &observer) {
    // Passed back unconverted, not folded to 1 or 0 as for flat tables, so the Done message
    // carries the number itself.
    return UploadTs1(link, task.param, ArgForm::Signed, &observer);
  });
}

int Ts1UploadClearWorker(TransferTask &task) {
  return WithLink(task, [&](CClient &link, TaskObserver &observer) {
    return UploadTs1AndClear(link, task.param, ArgForm::Signed, &observer);
  });
}

int ReportUploadWorker(TransferTask &task) {
  TaskObserver observer(task);
  return UploadReportTable(task.link, task.param, ArgForm::Signed, &observer);
}

int ReportUploadClearWorker(TransferTask &task) {
  TaskObserver observer(task);
  return UploadReportTableAndClear(task.link, ArgForm::Signed, &observer);
}

int PrintFormatDownloadWorker(TransferTask &task) {
  TaskObserver observer(task);
  return DownloadPrintFormatTable(task.link, &observer);
}

int PrintFormatUploadWorker(TransferTask &task) {
  TaskObserver observer(task);
  return UploadPrintFormatTable(task.link, task.param, ArgForm::Signed, &observer);
}

int FontDownloadWorker(TransferTask &task) {
  TaskObserver observer(task);
  return DownloadFontTable(task.link, &observer);
}

int BitmapDownloadWorker(TransferTask &task) {
  TaskObserver observer(task);
  return DownloadBitmapTable(task.link, &observer);
}

}  // namespace vantrel
