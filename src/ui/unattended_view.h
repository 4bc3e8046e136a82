// Views for runs that nobody watches: they run every worker and return once
// all have finished, whatever the auto-close flag says, so a server or a CI
// job never waits for a user who is not there. There is no cancel command.
#pragma once

#include "ui/view.h"

namespace vantrel {

class UnattendedView : public View {
 public:
  void SetCaption(std::string_view) override {}
  void AddColumn(std::string_view, int) override {}
  void SetCell(int, int, std::string_view) override {}
  void SetCloseEnabled(bool) override {}
  void ShowWarning(std::string_view, std::string_view) override {}
  void Finished() override { finished_ = true; }
  void EndDialog(int result) override {
    ended_ = true;
    result_ = result;
  }
  int RunModal(ModalDialog &dialog) override;

 private:
  bool finished_ = false;
  bool ended_ = false;
  int result_ = kDialogResultClosed;
};

// No display: shows nothing at all.
using HeadlessView = UnattendedView;

}  // namespace vantrel
