/*
 * Splits a command-file format at each "#" and copies the items after every "_PLU" item into a
 * list of their own.
 */
#include "batch/command_file_format.h"

namespace vantrel {

namespace {

std::vector<std::string_view> SplitItems(std::string_view format) {
  std::vector<std::string_view> items;
  std::size_t start = 0;
  for (;;) {
    std::size_t hash = format.find('#', start);
    // Without a further "#" the count is huge and substr stops at the end; "a##b" yields an empty
    // middle item.
    items.push_back(format.substr(start, hash - start));
    if (hash == std::string_view::npos) break;
    start = hash + 1;
  }
  return items;
}

}  // namespace

std::vector<ItemList> PluBlocks(std::string_view format) {
  std::vector<ItemList> blocks;
  if (!format.starts_with("FILE")) return blocks;
  std::vector<std::string_view> items = SplitItems(format.substr(4));
  bool inBlock = false;
  for (std::string_view item : items) {
    if (item.starts_with('_')) {
      inBlock = item == "_PLU";
      if (inBlock) blocks.emplace_back();
      continue;
    }
    if (inBlock) blocks.back().emplace_back(item);
  }
  return blocks;
}

}  // namespace vantrel
