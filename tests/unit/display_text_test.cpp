// Names that scales send are shown to people: UTF-8 as it came, Chinese
// names kept in the scales' own code page decoded, never replacement boxes.
#include <gtest/gtest.h>

#include <string>

#include "ui/link_row_label.h"
#include "resources/utf.h"

namespace vantrel {
namespace {

TEST(DisplayText, KeepsUtf8AndDecodesEverythingElseFromGb18030) {
  struct Case {
    const char *what;
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"ASCII", "Scale-3", "Scale-3"},
      {"UTF-8 Chinese", "\xE4\xBB\xB7\xE6\xA0\xBC", "\xE4\xBB\xB7\xE6\xA0\xBC"},
      {"a real U+FFFD is text", "a\xEF\xBF\xBD", "a\xEF\xBF\xBD"},
      // "价格" in GBK: BC is no UTF-8 lead byte.
      {"GBK Chinese", "\xBC\xDB\xB8\xF1-SIM-1", "\xE4\xBB\xB7\xE6\xA0\xBC-SIM-1"},
      // GB18030's four-byte form: U+00A5 (yen sign) is 81 30 84 36.
      {"four-byte GB18030", "\x81\x30\x84\x36\xBC\xDB", "\xC2\xA5\xE4\xBB\xB7"},
      {"cut after a lead byte", "\xBC\xDB\xB8", "\xE4\xBB\xB7?"},
      {"bytes of no code page",
       "A\x80\xFF"
       "B",
       "A??B"},
  };
  for (const auto &c : cases) {
    const std::string shown = DisplayText(c.bytes);
    EXPECT_EQ(shown, c.shown) << c.what;
    EXPECT_TRUE(IsValidUtf8(shown)) << c.what;
    EXPECT_EQ(shown.find("\xEF\xBF\xBD"), c.bytes.find("\xEF\xBF\xBD")) << c.what;
  }
}

TEST(DisplayText, Utf8ValidityRejectsOverlongSurrogateAndCutForms) {
  for (const char *bad : {"\xC0\xAF", "\xED\xA0\x80", "\xE4\xBB", "\xF4\x90\x80\x80", "\xBF"}) {
    EXPECT_FALSE(IsValidUtf8(bad)) << bad;
  }
  EXPECT_TRUE(IsValidUtf8(""));
  EXPECT_TRUE(IsValidUtf8("\xF0\x9F\x98\x80"));
}

}  // namespace
}  // namespace vantrel
