/*
 * Adapts the table transfers to the shape a window's thread calls: one task in, one int out, with
 * 0 meaning failure. Each worker takes the link from its task and reports through a TaskObserver
 * built on that task. The flat and TS1 workers go through WithLink, which checks the link first;
 * the others pass the link pointer on as it is to their table's own worker.
 */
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

TransferWorker FlatSendWorker(const FlatTable &table) {
  // Captured by reference: the table must outlive the returned worker, and its schema and lists
  // are read when the worker runs, not here.
  return [&table](TransferTask &task) {
    return WithLink(task, [&](CClient &link, TaskObserver &observer) {
      return DownloadTable(link, table.schema, table.staging, &observer) ? 1 : 0;
    });
  };
}

TransferWorker FlatUploadWorker(const FlatTable &table) {
  return [&table](TransferTask &task) {
    return WithLink(task, [&](CClient &link, TaskObserver &observer) {
      return UploadTable(link, table.schema, task.param, ArgForm::Signed,
                         UploadsOf(table, link), &observer)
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

int ReportUploadTaskWorker(TransferTask &task) {
  TaskObserver observer(task);
  return ReportUploadWorker(task.link, task.param, ArgForm::Signed, &observer);
}

int ReportUploadClearTaskWorker(TransferTask &task) {
  TaskObserver observer(task);
  return ReportUploadClearWorker(task.link, ArgForm::Signed, &observer);
}

int PrintFormatSendTaskWorker(TransferTask &task) {
  TaskObserver observer(task);
  return PrintFormatDownloadWorker(task.link, &observer);
}

int PrintFormatUploadTaskWorker(TransferTask &task) {
  TaskObserver observer(task);
  return PrintFormatUploadWorker(task.link, task.param, ArgForm::Signed, &observer);
}

// With no font loaded, the opening and closing lines still go out and the result can be 1.
int FontSendTaskWorker(TransferTask &task) {
  TaskObserver observer(task);
  return FontDownloadWorker(task.link, &observer);
}

int BitmapSendTaskWorker(TransferTask &task) {
  TaskObserver observer(task);
  return BitmapDownloadWorker(task.link, &observer);
}

}  // namespace vantrel
