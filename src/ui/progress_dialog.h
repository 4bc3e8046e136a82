// The progress window of the window variants, without any drawing: one row
// per device-list entry with its address, its name and its progress, one
// worker thread per row, and the rules for when the window may close. A
// host's KQ_CancelWindowRun ends the rows still running as failed and
// closes the window once they have, as Escape and Close would.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "protocol/client.h"
#include "ui/queued_dialog.h"
#include "run/run_cancel.h"
#include "run/transfer_task.h"
#include "run/transfer_thread.h"
#include "ui/view.h"

namespace vantrel {

inline constexpr int kProgressColumns = 3;
inline constexpr int kColumnWidthPixels = 150;
inline constexpr std::string_view kWarningCaption = "Vantrel";
inline constexpr std::string_view kUnknownDevice = "unknown";

// The Address, Name and Progress columns; the device list window opens
// with the same ones.
void AddRowColumns(View &view);

// The first two cells of a row, read before any worker starts. The labeler
// is called for all rows at once, one thread per row.
struct RowLabel {
  std::string address;
  std::string name;
  int error = 0;          // the socket error the labelling left, filled by LabelRows
  bool linkOpen = false;  // the link was open after its labelling, filled by LabelRows
};
using RowLabeler = std::function<RowLabel(CClient *link)>;

struct ProgressDialogSetup {
  std::string title;
  TransferWorker worker;
  int32_t param = 0;
  bool autoClose = true;
  std::vector<CClient *> devices;
  RowLabeler labeler;
  ThreadStarter startThread = StartTransferThread;
};

// The labels of all rows, read at the same time, in row order. Each
// reading is a call on its link, armed with the link's transfer deadline
// and the run's cancel flag (null: none).
std::vector<RowLabel> LabelRows(const std::vector<CClient *> &devices, const RowLabeler &labeler,
                                const std::atomic<bool> *cancelled = nullptr);

// The text of a progress cell for a task's counters.
std::string ProgressText(int32_t done, int32_t total);

// The line below the list once every row has its result.
std::string RunSummary(int done, int rows, int failed);

class ProgressDialog : public QueuedDialog<TransferMessage> {
 public:
  explicit ProgressDialog(ProgressDialogSetup setup);
  // Joins every worker thread before the tasks go away.
  ~ProgressDialog() override;
  ProgressDialog(const ProgressDialog &) = delete;
  ProgressDialog &operator=(const ProgressDialog &) = delete;

  void Open(View &view) override;
  void Pump(View &view) override;
  void Cancel(View &view) override;

  bool AllFinished() const { return doneCount_ == tasks_.size(); }
  int RowCount() const { return static_cast<int>(cells_.size()); }
  const std::string &Cell(int row, int column) const { return cells_[row][column]; }
  // A row's outcome once its result was handled: 1 done, 0 failed, -1 still
  // running; for a failed row the last socket error its link saw in this
  // run (0 for a row that did not fail), and whether it failed because the
  // scale did not confirm a download that went out whole.
  int Result(int row) const { return results_[row]; }
  int Error(int row) const { return errors_[row]; }
  bool Unconfirmed(int row) const { return unconfirmed_[row]; }
  // What the views draw beside the row's cells, the reason included.
  const RowState &State(int row) const { return states_[row]; }
  // Empty until every row has its result.
  const std::string &Summary() const { return summary_; }

 private:
  void Handle(View &view, const TransferMessage &message);
  void HandleDone(View &view, const TransferMessage &message);
  void FinishIfAllDone(View &view);
  void SetCell(View &view, int row, int column, std::string text);
  void SetState(View &view, int row, RowState state);
  void StartWorkers();

  ProgressDialogSetup setup_;
  // A cancel posts to the queue, so a window whose rows have all finished
  // is closed by it as well.
  RunCancel cancel_{[this] { queue_.Post({TransferMessage::Kind::Cancelled, 0}); }};
  std::vector<std::unique_ptr<TransferTask>> tasks_;
  std::vector<std::thread> threads_;
  std::vector<std::array<std::string, kProgressColumns>> cells_;
  std::vector<int> results_;
  std::vector<int> errors_;
  std::vector<bool> unconfirmed_;
  std::vector<RowState> states_;
  std::vector<bool> linkOpen_;
  std::string summary_;
  std::size_t doneCount_ = 0;
};

}  // namespace vantrel
