/*
 * Turns each progress callback into one line of text in a shared list, in order of arrival, which
 * the two queries then filter by prefix. Record is static to fit the C callback and gets its
 * object back through the user pointer that Install registers.
 */
#include "progress_events.h"

namespace vantrel::test {

void VANTREL_CALL ProgressEvents::Record(void *user, int event, int row, int column,
                                         const char *text) {
  auto *self = static_cast<ProgressEvents *>(user);
  switch (event) {
    case KQ_PROGRESS_CAPTION:
      // A null text is written as "(null)", because building a std::string from a null pointer is
      // undefined.
      self->all.push_back("caption " + std::string(text ? text : "(null)") + " " +
                          std::to_string(row) + " " + std::to_string(column));
      break;
    case KQ_PROGRESS_CELL:
      self->all.push_back("cell " + std::to_string(row) + " " + std::to_string(column) + " " +
                          std::string(text ? text : "(null)"));
      break;
    case KQ_PROGRESS_FINISHED:
      self->all.push_back(std::string("finished ") + std::to_string(row) + " " +
                          std::to_string(column) + (text ? " text" : " null"));
      break;
    default:
      self->all.push_back("event " + std::to_string(event));
  }
}

std::vector<std::string> ProgressEvents::OfRow(int row) const {
  // The trailing space ends the number, so row 1 does not also match "cell 12 0 ...".
  const std::string prefix = "cell " + std::to_string(row) + " ";
  std::vector<std::string> out;
  for (const auto &e : all) {
    if (e.rfind(prefix, 0) == 0) out.push_back(e);
  }
  return out;
}

std::vector<std::string> ProgressEvents::Column(int row, int column) const {
  const std::string prefix = "cell " + std::to_string(row) + " " + std::to_string(column) + " ";
  std::vector<std::string> out;
  for (const auto &e : all) {
    // Cutting the prefix leaves the bare cell text: for row 1, column 2, "cell 1 2 Done" gives
    // "Done".
    if (e.rfind(prefix, 0) == 0) out.push_back(e.substr(prefix.size()));
  }
  return out;
}

}  // namespace vantrel::test
