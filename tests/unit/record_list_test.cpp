// Staging and upload lists across chunk boundaries: records keep their
// place and their bytes, and a walk sees them all in order.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/memory.h"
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

// A list past a few megabytes takes its chunks in large blocks (where a
// block is cheap to get): the records keep their place and bytes across the
// change, for a record size that packs a block well and for one that would
// leave much of a block unused and stays with single chunks.
TEST(RecordList, RecordsStayPutWhereABigListTakesLargeBlocks) {
  for (std::size_t size : {sizeof(Rec), std::size_t{70000}}) {
    RecordList list(size);
    const std::size_t n = 48 * RecordList::kChunkBytes / size + 5;
    std::vector<const void *> places;
    std::vector<char> record(size);
    for (std::size_t i = 0; i < n; ++i) {
      std::memcpy(record.data(), &i, sizeof i);
      record[size - 1] = static_cast<char>(i * 7);
      list.Append(record.data());
      places.push_back(list.At(i));
    }
    ASSERT_EQ(list.First(), n) << size;
    for (std::size_t i = 0; i < n; ++i) {
      ASSERT_EQ(list.At(i), places[i]) << size << ", record " << i;
      ASSERT_TRUE(list.Next(record.data()));
      std::size_t number = 0;
      std::memcpy(&number, record.data(), sizeof number);
      ASSERT_EQ(number, i) << size;
      ASSERT_EQ(record[size - 1], static_cast<char>(i * 7)) << size;
    }
  }
}

// A block the system cannot give is no block, and no crash; one it gives is
// zeroed and writable to its last byte.
TEST(LargeBlocks, RefusedAsNullAndGivenZeroedAndWritable) {
  EXPECT_EQ(platform::AllocateLargeBlock(0), nullptr);
  EXPECT_EQ(platform::AllocateLargeBlock(SIZE_MAX), nullptr);
  EXPECT_EQ(platform::AllocateLargeBlock(SIZE_MAX - platform::kLargeBlockBytes), nullptr);
  if constexpr (sizeof(void *) == 8) {
    EXPECT_EQ(platform::AllocateLargeBlock(std::size_t{1} << 60),
              nullptr);  // beyond any address space
  }
  platform::FreeLargeBlock(nullptr, platform::kLargeBlockBytes);

  const std::size_t bytes = platform::kLargeBlockBytes + 1;  // rounds up to two
  auto *block = static_cast<unsigned char *>(platform::AllocateLargeBlock(bytes));
  ASSERT_NE(block, nullptr);
  const std::size_t whole = 2 * platform::kLargeBlockBytes;
  std::size_t nonZero = 0;
  for (std::size_t i = 0; i < whole; i += 4096) nonZero += block[i] != 0;
  EXPECT_EQ(nonZero, 0u);
  block[0] = 1;
  block[whole - 1] = 2;
  EXPECT_EQ(block[0] + block[whole - 1], 3);
  platform::FreeLargeBlock(block, bytes);
}

}  // namespace
}  // namespace vantrel
