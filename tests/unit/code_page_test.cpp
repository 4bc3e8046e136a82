#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vantrel/vantrel.h"

namespace {

const std::string kZhongWenGbk = "\xD6\xD0\xCE\xC4";
const std::string kZhongWenUtf8 = "\xE4\xB8\xAD\xE6\x96\x87";

std::string Repeat(const std::string &s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(CodePage, KnownSequencesBothWays) {
  char dst[256];
  ASSERT_EQ(KQ_GB2312toUTF8(kZhongWenGbk.c_str(), dst), 7);
  EXPECT_EQ(std::string(dst), kZhongWenUtf8);
  ASSERT_EQ(KQ_UTF8toGB2312(kZhongWenUtf8.c_str(), dst), 5);
  EXPECT_EQ(std::string(dst), kZhongWenGbk);

  std::string mixed = "Milk " + kZhongWenGbk + " 1L";
  ASSERT_EQ(KQ_GB2312toUTF8(mixed.c_str(), dst), 5 + 6 + 3 + 1);
  EXPECT_EQ(std::string(dst), "Milk " + kZhongWenUtf8 + " 1L");
}

TEST(CodePage, NullAndEmptySources) {
  char dst[256];
  std::memset(dst, 'x', sizeof dst);
  EXPECT_EQ(KQ_GB2312toUTF8(nullptr, dst), 0);
  EXPECT_EQ(KQ_UTF8toGB2312(nullptr, dst), 0);
  EXPECT_EQ(dst[0], 'x');
  EXPECT_EQ(KQ_GB2312toUTF8("", dst), 1);
  EXPECT_EQ(dst[0], '\0');
  EXPECT_EQ(dst[1], 'x');
  // A host that passes no destination gets a failure, not a crash.
  EXPECT_EQ(KQ_GB2312toUTF8("a", nullptr), 0);
  EXPECT_EQ(KQ_UTF8toGB2312("a", nullptr), 0);
}

TEST(CodePage, LimitsLeaveTheDestinationUntouched) {
  char dst[256];
  // 255 characters and the terminator are 256 UTF-16 units: they fit.
  std::string ascii(255, 'a');
  EXPECT_EQ(KQ_GB2312toUTF8(ascii.c_str(), dst), 256);
  EXPECT_EQ(std::string(dst), ascii);

  std::memset(dst, 'x', sizeof dst);
  std::string tooLong(256, 'a');
  EXPECT_EQ(KQ_GB2312toUTF8(tooLong.c_str(), dst), 0);
  EXPECT_EQ(KQ_UTF8toGB2312(tooLong.c_str(), dst), 0);
  EXPECT_EQ(dst[0], 'x');

  // 85 characters are 255 UTF-8 bytes plus the terminator; 86 do not fit
  // into 256 output bytes although they fit into the unit buffer.
  EXPECT_EQ(KQ_GB2312toUTF8(Repeat("\xD6\xD0", 85).c_str(), dst), 256);
  std::memset(dst, 'x', sizeof dst);
  EXPECT_EQ(KQ_GB2312toUTF8(Repeat("\xD6\xD0", 86).c_str(), dst), 0);
  EXPECT_EQ(dst[0], 'x');
}

TEST(CodePage, InvalidInputFails) {
  char dst[256];
  std::memset(dst, 'x', sizeof dst);
  EXPECT_EQ(KQ_UTF8toGB2312("\xFF\xFE", dst), 0);
  EXPECT_EQ(KQ_GB2312toUTF8("\xD6", dst), 0);  // a lead byte without its trail
  EXPECT_EQ(dst[0], 'x');
}

}  // namespace
