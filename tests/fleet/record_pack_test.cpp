/*
 * Checks that packing a record and unpacking it with its original length loses nothing, that
 * mostly zero records become small, and that damaged forms are refused.
 */
#include <gtest/gtest.h>

#include "store/record_pack.h"

namespace vantrel::fleet {
namespace {

TEST(RecordPack, EveryRecordComesBackByteForByteAndEmptyTextCostsNothing) {
  std::string plu(2352, '\0');
  plu[0] = 7;
  plu[84] = 9;
  plu.replace(88, 6, "Apples");
  plu[2351] = 1;
  const std::string cases[] = {
      "",  std::string(12, '\0'), "abc", std::string("a\0b\0\0c\0\0\0d", 10), std::string(300, 'x'),
      plu,
  };
  for (const std::string &bytes : cases) {
    EXPECT_EQ(UnpackRecord(PackRecord(bytes), bytes.size()), bytes) << bytes.size();
  }
  // Only 9 of the 2352 bytes are nonzero.
  EXPECT_LT(PackRecord(plu).size(), 30u);
}

TEST(RecordPack, DamagedOrMisfitFormsAreRefused) {
  const std::string packed = PackRecord(std::string("abc\0\0\0\0", 7));
  // The length must match the original 7 exactly; one less or more is refused.
  EXPECT_FALSE(UnpackRecord(packed, 6));
  EXPECT_FALSE(UnpackRecord(packed, 8));
  EXPECT_FALSE(UnpackRecord(packed.substr(0, 2), 7));
  EXPECT_FALSE(UnpackRecord("\xff\xff\xff\xff\xff\xff", 7));
}

}  // namespace
}  // namespace vantrel::fleet
