// Staging and upload lists across chunk boundaries: records keep their
// place and their bytes, and a walk sees them all in order.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "protocol/record_list.h"

namespace vantrel {
namespace {

struct Rec {
  int number;
  char pad[300];  // not a divisor of the chunk size: chunks end with a gap
};

TEST(RecordList, RecordsStayPutAndWalkInOrderAcrossChunks) {
  RecordList list(sizeof(Rec));
  const std::size_t n = 3 * RecordList::kChunkBytes / sizeof(Rec) + 7;
  std::vector<const void *> places;
  for (std::size_t i = 0; i < n; ++i) {
    Rec r{};
    r.number = static_cast<int>(i);
    r.pad[299] = static_cast<char>(i);
    list.Append(&r);
    places.push_back(list.At(i));
  }
  ASSERT_EQ(list.First(), n);
  Rec out{};
  for (std::size_t i = 0; i < n; ++i) {
    ASSERT_EQ(list.At(i), places[i]) << i;
    ASSERT_TRUE(list.Next(&out));
    ASSERT_EQ(out.number, static_cast<int>(i));
    ASSERT_EQ(out.pad[299], static_cast<char>(i));
  }
  EXPECT_FALSE(list.Next(&out));
}

TEST(RecordList, ClearedListRefillsWithOnlyTheNewRecords) {
  RecordList list(sizeof(Rec));
  Rec r{};
  for (int i = 0; i < 2000; ++i) list.Append(&r);
  list.Clear();
  EXPECT_TRUE(list.Empty());
  r.number = 42;
  list.Append(&r);
  Rec out{};
  ASSERT_EQ(list.First(), 1u);
  ASSERT_TRUE(list.Next(&out));
  EXPECT_EQ(out.number, 42);
  EXPECT_FALSE(list.Next(&out));
}

}  // namespace
}  // namespace vantrel
