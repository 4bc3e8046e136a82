// The process-wide list of scales found by the last UDP search, kept in
// byte-wise order without duplicates, with the cursor the host walks.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vantrel {

class DiscoveryList {
 public:
  void Clear();
  // No effect when the text is already listed.
  void Insert(std::string text);
  std::size_t Count() const { return texts_.size(); }
  // Puts the cursor on the first text; returns the count.
  std::size_t Rewind();
  // The text under the cursor, then the cursor moves on; null at the end.
  const std::string *Next();

 private:
  std::vector<std::string> texts_;
  std::size_t cursor_ = 0;
};

DiscoveryList &TheDiscoveryList();

}  // namespace vantrel
