// The command-file format: "#"-separated items whose first item begins with
// "FILE"; each item "_PLU" opens a block of steps that runs up to the next
// item beginning with "_". Other blocks and loose items do nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

using ItemList = std::vector<std::string>;

// The steps of every "_PLU" block, in order. None when the format does not
// begin with "FILE".
std::vector<ItemList> PluBlocks(std::string_view format);

}  // namespace vantrel
