// The drawing side of the library's modal windows. A window model (the
// progress window, the device list window) decides what is shown and when
// it closes; a View shows it, or not: headless, through the host's progress
// handler, or as a GTK dialog. Every call happens on the thread that runs
// the window. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vantrel {

// Dialog result of a window that closed normally.
inline constexpr int kDialogResultClosed = 8;

class View;

// How a row stands, for what a view draws beside its cells: a bar filled by
// done of total, a mark and a colour for where it stands, and why it failed.
enum class RowStatus { Running, Done, Failed };

struct RowState {
  RowStatus status = RowStatus::Running;
  int32_t done = 0;    // units finished, as the cell counts them
  int32_t total = 0;   // 0 or less: no count, no bar
  std::string reason;  // failed rows: why, for a tooltip; else empty
};

// What a view needs from a window model to run it.
class ModalDialog {
 public:
  virtual ~ModalDialog() = default;
  // Dialog initialisation: caption, columns, rows; starts the workers.
  virtual void Open(View &view) = 0;
  // Handles every message posted so far, then returns.
  virtual void Pump(View &view) = 0;
  // Blocks until a message is waiting or timeoutMs has passed.
  virtual bool WaitForMessage(int timeoutMs) = 0;
  // Called on the posting thread after every post; set before Open and
  // cleared only after the window has finished.
  virtual void SetWakeHandler(std::function<void()> wake) = 0;
  // The cancel command (Escape, or Close once it is enabled).
  virtual void Cancel(View &view) = 0;
};

// How a row of the progress window ended, for a view that shows why.
struct RowOutcome {
  int result = 0;  // 1 done, 0 failed
  int error = 0;   // failed: the socket error its link saw (errno, or the
                   // WSA code on Windows), 0 when none; 0 for a row done
  // Failed although every line of the download went out: the scale did
  // not answer the confirming exchange after it, so it may not hold what
  // it was sent ("the scale did not confirm"; error ETIMEDOUT when it kept
  // silent, ECONNRESET when it hung up).
  bool unconfirmed = false;
};

class View {
 public:
  virtual ~View() = default;

  virtual void SetCaption(std::string_view text) = 0;
  virtual void AddColumn(std::string_view heading, int widthPixels) = 0;
  // A row comes into being with its first cell; rows are added in order.
  virtual void SetCell(int row, int column, std::string_view text) = 0;
  // A row's worker has ended: called once per row, right after the row's
  // progress cell got its "Done" or "Netowrk error".
  virtual void RowFinished(int row, const RowOutcome &outcome) {
    (void)row;
    (void)outcome;
  }
  virtual void SetCloseEnabled(bool enabled) = 0;
  virtual void ShowWarning(std::string_view text, std::string_view caption) = 0;
  // Every worker has finished; called once, just before the model closes
  // the window or enables Close.
  virtual void Finished() = 0;
  virtual void EndDialog(int result) = 0;

  // Drawn beside the cells, never written into them; a view that shows
  // text only (the host's handler, a headless run) leaves them out.
  virtual void SetRowState(int /*row*/, const RowState & /*state*/) {}
  // The line below the list once the run has ended.
  virtual void SetSummary(std::string_view /*text*/) {}
  // Brings a row into view, unless the user has scrolled the list.
  virtual void ShowRow(int /*row*/) {}

  // Runs the window until it has closed; returns the dialog result.
  virtual int RunModal(ModalDialog &dialog) = 0;
};

}  // namespace vantrel
