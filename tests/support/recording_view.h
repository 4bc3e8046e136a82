// A view that writes down every call a window model makes, one text per
// call, so tests can assert the exact order of updates.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ui/view.h"

namespace vantrel::test {

class RecordingView : public View {
 public:
  void SetCaption(std::string_view text) override { Note("caption " + std::string(text)); }
  void AddColumn(std::string_view heading, int width) override {
    Note("column " + std::string(heading) + " " + std::to_string(width));
  }
  void SetCell(int row, int column, std::string_view text) override {
    Note("cell " + std::to_string(row) + " " + std::to_string(column) + " " + std::string(text));
  }
  void SetCloseEnabled(bool enabled) override { Note(enabled ? "close on" : "close off"); }
  void ShowWarning(std::string_view text, std::string_view caption) override {
    Note("warning " + std::string(text) + " | " + std::string(caption));
  }
  void Finished() override {
    finished = true;
    Note("finished");
  }
  void EndDialog(int result) override {
    ended = true;
    Note("end " + std::to_string(result));
  }
  // Kept apart from calls: the outcome of every row, in the order given.
  void RowFinished(int row, const RowOutcome &outcome) override {
    outcomes.emplace_back(row, outcome);
  }
  // What is drawn beside the cells goes to a list of its own, so that the
  // cell updates keep their order in calls.
  void SetRowState(int row, const RowState &state) override {
    static const char *const kStatuses[] = {"running", "done", "failed"};
    drawn.push_back("row " + std::to_string(row) + " " + kStatuses[static_cast<int>(state.status)] +
                    " " + std::to_string(state.done) + "/" + std::to_string(state.total) +
                    (state.reason.empty() ? "" : " " + state.reason));
  }
  void SetSummary(std::string_view text) override {
    drawn.push_back("summary " + std::string(text));
  }
  void ShowRow(int row) override { drawn.push_back("show " + std::to_string(row)); }
  // Opens the dialog and pumps until it has finished (bounded).
  int RunModal(ModalDialog &dialog) override;
  // Pumps until every worker has finished or timeoutMs has passed.
  bool PumpUntilFinished(ModalDialog &dialog, int timeoutMs = 10000);

  std::vector<std::string> calls;
  std::vector<std::pair<int, RowOutcome>> outcomes;
  std::vector<std::string> drawn;
  bool finished = false;
  bool ended = false;

 private:
  void Note(std::string call) { calls.push_back(std::move(call)); }
};

}  // namespace vantrel::test
