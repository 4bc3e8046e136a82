// Hosts allocate the records themselves and pass them by pointer, so the byte
// layout is the interface. The header's compile-time checks are the real
// guard; these tests look at the layout from the outside: every record must
// end exactly where its last field ends (no hidden tail padding), and values
// placed in a raw byte image at the documented offsets must read back through
// the fields, reals at 4-byte-but-not-8-byte offsets included.
#include <vantrel/vantrel.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct LayoutCase {
  const char *name;
  std::size_t size;
  std::size_t lastEnd;  // offset of the last field plus its width
  std::size_t expected;
};

#define LAYOUT_CASE(T, last, n) \
  LayoutCase { #T, sizeof(T), offsetof(T, last) + sizeof(T::last), n }

template <typename T>
void PutAt(std::vector<unsigned char> &image, std::size_t offset, T value) {
  std::memcpy(image.data() + offset, &value, sizeof value);
}

TEST(RecordsLayout, EachRecordEndsWithItsLastField) {
  const LayoutCase cases[] = {
      LAYOUT_CASE(BarcodeRecord, reserved, 304),
      LAYOUT_CASE(InfoRecord, InfText3, 1288),
      LAYOUT_CASE(PluRecord, SspValue4, 2352),
      LAYOUT_CASE(ClassRecord, Value1, 264),
      LAYOUT_CASE(DeptRecord, Name, 260),
      LAYOUT_CASE(UnitRecord, Value2, 272),
      LAYOUT_CASE(ScpRecord, Value3, 12),
      LAYOUT_CASE(Tr1Record, Name, 260),
      LAYOUT_CASE(Tc1Record, Value4, 1332),
      LAYOUT_CASE(Ts1Record, RecordNumber, 2368),
      LAYOUT_CASE(ReportRecord, Detail16, 1140),
      LAYOUT_CASE(PrintFormatRecord, Param4, 8468),
      LAYOUT_CASE(PrintFormatItemRecord, Value12, 48),
      LAYOUT_CASE(CustomRecord, Dec, 10724),
      LAYOUT_CASE(TimeRecord, Second, 24),
  };
  for (const LayoutCase &c : cases) {
    EXPECT_EQ(c.size, c.expected) << c.name;
    EXPECT_EQ(c.lastEnd, c.expected) << c.name;
  }
}

TEST(RecordsLayout, FieldsReadFromAHostByteImage) {
  std::vector<unsigned char> image(2352, 0);
  PutAt<double>(image, 36, 12.34);             // Price: offset 4 mod 8
  PutAt<int32_t>(image, 84, 9);                // Class
  std::memcpy(image.data() + 88, "Apple", 6);  // Name
  PutAt<double>(image, 2320, -2.5);            // DA4_Number
  PutAt<int32_t>(image, 2348, -7);             // SspValue4, the last field

  PluRecord plu;
  std::memcpy(&plu, image.data(), sizeof plu);
  EXPECT_DOUBLE_EQ(plu.Price, 12.34);
  EXPECT_EQ(plu.Class, 9);
  EXPECT_STREQ(plu.Name, "Apple");
  EXPECT_DOUBLE_EQ(plu.DA4_Number, -2.5);
  EXPECT_EQ(plu.SspValue4, -7);

  // Param4 comes after both text blocks in memory, unlike on the wire.
  std::vector<unsigned char> format(8468, 0);
  PutAt<int32_t>(format, 8464, 5);
  std::memcpy(format.data() + 272 + 15 * 256, "last A", 7);
  PrintFormatRecord pf;
  std::memcpy(&pf, format.data(), sizeof pf);
  EXPECT_EQ(pf.Param4, 5);
  EXPECT_STREQ(pf.TextA[15], "last A");
}

}  // namespace
