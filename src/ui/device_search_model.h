// The device list window's state, apart from any drawing: its rows, caption
// and Close state, and the rule that closes it when the search is over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/device_search_event.h"
#include "ui/view.h"

namespace vantrel {

struct SearchRow {
  std::string address;   // UTF-8
  std::string name;      // always empty in this window
  std::string progress;  // UTF-8
  // Drawn beside the cells once the row has its link: connected, or not
  // and why.
  bool hasLink = false;
  RowState state;
};

// The row's address text for a link: its target name, at most 63 bytes.
std::string LinkAddressText(CClient *link);

class DeviceSearchModel {
 public:
  using AddressOf = std::function<std::string(CClient *)>;
  // devicesAtStart: links the device list already held as the window
  // opened; the events count them, the rows do not.
  DeviceSearchModel(int32_t closeRule, std::size_t devicesAtStart,
                    AddressOf addressOf = LinkAddressText);

  // Applies one event; true when the window is to close now.
  bool Apply(const SearchEvent &event, std::size_t deviceCount);
  const std::vector<SearchRow> &Rows() const { return rows_; }
  const std::string &Caption() const { return caption_; }
  bool CloseEnabled() const { return closeEnabled_; }
  bool Finished() const { return finished_; }

 private:
  SearchRow &RowFor(int eventRow);
  bool Finish(std::size_t deviceCount);

  int32_t closeRule_;
  std::size_t base_;
  AddressOf addressOf_;
  std::vector<SearchRow> rows_;
  std::string caption_;
  bool closeEnabled_ = false;
  bool finished_ = false;
};

}  // namespace vantrel
