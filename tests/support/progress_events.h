// Records what a window run tells the host's progress handler.
#pragma once

#include <string>
#include <vector>

#include "vantrel/vantrel.h"

namespace vantrel::test {

struct ProgressEvents {
  // "caption TEXT", "cell ROW COLUMN TEXT", "finished".
  std::vector<std::string> all;
  // The texts of one cell column, in order, per row.
  std::vector<std::string> Column(int row, int column) const;
  std::vector<std::string> OfRow(int row) const;

  static void VANTREL_CALL Record(void *user, int event, int row, int column, const char *text);
  // Installs Record with this object; the destructor removes it.
  void Install() { KQ_SetProgressHandler(&ProgressEvents::Record, this); }
  ~ProgressEvents() { KQ_SetProgressHandler(nullptr, nullptr); }
};

}  // namespace vantrel::test
