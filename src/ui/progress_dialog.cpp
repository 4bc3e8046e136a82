#include "ui/progress_dialog.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <system_error>

#include "platform/socket.h"
#include "resources/interface_strings.h"
#include "ui/failure_reason.h"

namespace vantrel {

std::string ProgressText(int32_t done, int32_t total) {
  const int64_t shown = int64_t{done} + 1;
  char text[64];
  // A total of 0 is never reported by the workers; it is shown as a plain
  // count rather than dividing by it.
  if (total <= 0) {
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(shown));
  } else {
    std::snprintf(text, sizeof text, "%lld / %d (%lld%%)", static_cast<long long>(shown), total,
                  static_cast<long long>(shown * 100 / total));
  }
  return text;
}

std::string RunSummary(int done, int rows, int failed) {
  const std::string d = std::to_string(done), r = std::to_string(rows), f = std::to_string(failed);
  if (failed == 0) return FillIn(NamedStringUtf8(NamedString::SummaryDone), {d, r});
  return FillIn(NamedStringUtf8(NamedString::SummaryFailed), {d, r, f});
}

void AddRowColumns(View &view) {
  for (int slot : {kStrAddress, kStrName, kStrProgress}) {
    view.AddColumn(InterfaceStringUtf8(slot), kColumnWidthPixels);
  }
}

std::vector<RowLabel> LabelRows(const std::vector<CClient *> &devices, const RowLabeler &labeler,
                                const std::atomic<bool> *cancelled) {
  std::vector<RowLabel> labels(devices.size());
  // Rows that name the same link are labelled one after the other, on one
  // thread, as a link serves one thread at a time: the workers' grouping.
  const std::vector<std::vector<std::size_t>> groups = RowsByLink(devices);
  auto label = [&](const std::vector<std::size_t> &rows) noexcept {
    for (std::size_t i : rows) {
      platform::SetLastSocketError(0);
      CClient *link = devices[i];
      if (link) link->exchange.deadline.Arm(link->exchange.transferDeadlineMs, cancelled);
      try {
        labels[i] = labeler(link);
      } catch (...) {
        labels[i] = {};
      }
      if (link) link->exchange.deadline.Arm(0);
      labels[i].error = platform::LastSocketError();
      labels[i].linkOpen = devices[i] && devices[i]->IsOpen();
    }
  };
  // Each label may cost a slow scale's answer, or its time-out: read them
  // all at once, each link on a thread of its own, so the window waits for
  // the slowest scale rather than for the sum of them. Every thread is
  // joined before a worker can touch the same link.
  std::vector<std::thread> threads;
  threads.reserve(groups.size());
  for (const auto &rows : groups) {
    try {
      threads.emplace_back(label, std::cref(rows));
    } catch (const std::system_error &) {
      label(rows);
    }
  }
  for (auto &t : threads) t.join();
  return labels;
}

ProgressDialog::ProgressDialog(ProgressDialogSetup setup) : setup_(std::move(setup)) {}

ProgressDialog::~ProgressDialog() {
  for (auto &t : threads_) {
    if (t.joinable()) t.join();
  }
}

void ProgressDialog::Open(View &view) {
  view.SetCaption(setup_.title);
  AddRowColumns(view);
  const auto &devices = setup_.devices;
  cells_.assign(devices.size(), {});
  results_.assign(devices.size(), -1);
  errors_.assign(devices.size(), 0);
  unconfirmed_.assign(devices.size(), false);
  states_.assign(devices.size(), {});
  linkOpen_.assign(devices.size(), false);
  for (std::size_t i = 0; i < devices.size(); ++i) {
    auto task = std::make_unique<TransferTask>();
    task->worker = &setup_.worker;
    task->link = devices[i];
    task->window = &queue_;
    task->row = static_cast<int>(i);
    task->param = setup_.param;
    task->cancelled = &cancel_.Flag();
    tasks_.push_back(std::move(task));
  }
  std::vector<RowLabel> labels = LabelRows(devices, setup_.labeler, &cancel_.Flag());
  for (std::size_t i = 0; i < devices.size(); ++i) {
    RowLabel &label = labels[i];
    const int row = static_cast<int>(i);
    SetCell(view, row, 0, label.address.empty() ? std::string(kUnknownDevice) : label.address);
    if (!label.name.empty()) SetCell(view, row, 1, std::move(label.name));
    errors_[i] = label.error;
    linkOpen_[i] = label.linkOpen;
  }
  StartWorkers();
  view.SetCloseEnabled(false);
  // With no row no result will ever come; the window is finished at once.
  if (tasks_.empty()) FinishIfAllDone(view);
}

void ProgressDialog::StartWorkers() {
  const std::vector<std::vector<std::size_t>> groups = RowsByLink(setup_.devices);
  threads_.resize(groups.size());
  for (std::size_t i = 0; i < groups.size(); ++i) {
    TaskGroup group;
    for (std::size_t row : groups[i]) group.push_back(tasks_[row].get());
    if (setup_.startThread(group, threads_[i])) continue;
    // A thread that never ran still has to finish its rows, or the window
    // could never be closed.
    for (TransferTask *task : group) queue_.Post({TransferMessage::Kind::Done, task->row, 0});
  }
}

void ProgressDialog::Pump(View &view) {
  // No text can follow the last result: a row's result is the last message
  // its thread posts, so a view that closed is given nothing more.
  while (auto message = queue_.TryTake()) {
    Handle(view, *message);
  }
}

void ProgressDialog::Handle(View &view, const TransferMessage &message) {
  if (message.kind == TransferMessage::Kind::Cancelled) {
    if (AllFinished()) view.EndDialog(kDialogResultClosed);
    return;
  }
  if (message.row < 0 || message.row >= RowCount()) return;
  if (message.kind == TransferMessage::Kind::Progress) {
    SetCell(view, message.row, 2, ProgressText(message.done, message.total));
    // The bar counts as the cell does, and a count past its total (which
    // the cell would show) fills it and no more.
    RowState state = states_[message.row];
    state.total = message.total > 0 ? message.total : 0;
    state.done = static_cast<int32_t>(
        std::min<int64_t>(int64_t{message.done} + 1, state.total > 0 ? state.total : INT32_MAX));
    SetState(view, message.row, std::move(state));
  }
  if (message.kind == TransferMessage::Kind::Done) HandleDone(view, message);
}

void ProgressDialog::HandleDone(View &view, const TransferMessage &message) {
  const int row = message.row;
  if (results_[row] != -1) return;
  std::string text = cells_[row][2];
  if (!text.empty()) text += ", ";
  text += InterfaceStringUtf8(message.result != 0 ? kStrDone : kStrNetworkError);
  SetCell(view, row, 2, std::move(text));
  results_[row] = message.result != 0 ? 1 : 0;
  // A worker that failed without a socket error of its own (the link was
  // already closed) leaves the one its labelling met, if any; a row that
  // succeeded has none, whatever its labelling met.
  if (message.result != 0) {
    errors_[row] = 0;
  } else if (message.error != 0) {
    errors_[row] = message.error;
  }
  unconfirmed_[row] = message.result == 0 && message.unconfirmed;
  view.RowFinished(row, {results_[row], errors_[row], unconfirmed_[row]});
  RowState state = states_[row];
  state.status = results_[row] == 1 ? RowStatus::Done : RowStatus::Failed;
  if (state.status == RowStatus::Failed) {
    state.reason = FailureReason({errors_[row], unconfirmed_[row], linkOpen_[row]});
  }
  SetState(view, row, std::move(state));
  if (results_[row] == 0) view.ShowRow(row);
  ++doneCount_;
  FinishIfAllDone(view);
}

void ProgressDialog::FinishIfAllDone(View &view) {
  // Counting the results handled here, not the workers that have ended,
  // keeps a row whose result is still queued from being closed over.
  if (!AllFinished()) return;
  const auto failed = static_cast<int>(std::count(results_.begin(), results_.end(), 0));
  summary_ = RunSummary(RowCount() - failed, RowCount(), failed);
  view.SetSummary(summary_);
  view.Finished();
  if (setup_.autoClose || cancel_.Cancelled()) {
    view.EndDialog(kDialogResultClosed);
  } else {
    view.SetCloseEnabled(true);
  }
}

void ProgressDialog::Cancel(View &view) {
  if (AllFinished()) {
    view.EndDialog(kDialogResultClosed);
    return;
  }
  view.ShowWarning(InterfaceStringUtf8(kStrStillInProgress), kWarningCaption);
}

void ProgressDialog::SetCell(View &view, int row, int column, std::string text) {
  view.SetCell(row, column, text);
  cells_[row][column] = std::move(text);
}

void ProgressDialog::SetState(View &view, int row, RowState state) {
  view.SetRowState(row, state);
  states_[row] = std::move(state);
}

}  // namespace vantrel
