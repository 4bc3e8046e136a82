// A view that hands every change to the host's progress handler as events.
#pragma once

#include <string>

#include "ui/progress_handler.h"
#include "ui/unattended_view.h"

namespace vantrel {

class HandlerView : public UnattendedView {
 public:
  explicit HandlerView(ProgressHandlerSlot handler) : handler_(handler) {}

  void SetCaption(std::string_view text) override;
  void SetCell(int row, int column, std::string_view text) override;
  void Finished() override;

 private:
  void Emit(int event, int row, int column, const char *text);

  ProgressHandlerSlot handler_;
};

}  // namespace vantrel
