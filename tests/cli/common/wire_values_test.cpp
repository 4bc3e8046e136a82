// The shared compare's idea of a real on the line against the library's own
// writer: a download to a script file shows what the library writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "vantrel/vantrel.h"
#include "wire_values.h"

namespace vantrel::common {
namespace {

// The price goes into one PLU record written to a script file instead of a scale, and its field is
// cut out of the text that results. The file name carries the process id, so test processes
// running side by side do not share a file.
std::string LibraryWrites(double price) {
  const std::string script =
      (std::filesystem::temp_directory_path() / ("vantrel-wire-" + std::to_string(getpid())))
          .string();
  KQ_Link *link = KQ_OpenFile(nullptr, script.c_str());
  PluRecord item{};
  KQ_InitPLU(&item);
  item.Number = 1;
  item.Price = price;
  KQ_SetFirstPLU();
  KQ_SetNextPLU(&item);
  KQ_SetPLU(link);
  KQ_Close(link);
  std::ifstream in(script, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::remove(script.c_str());
  // "PLU\t1\t0\t\t0\tM,D\t..."
  const std::string all = text.str();
  const auto line = all.find("PLU\t1\t");
  // What the line cannot carry, the library refuses to send at all.
  if (line == std::string::npos) return "refused";
  // Five tabs lead from the start of the line past PLU, 1, 0, an empty field and 0 to the price;
  // the cut ends at the tab after it.
  std::size_t at = line;
  for (int tabs = 0; tabs < 5; ++tabs) at = all.find('\t', at) + 1;
  return all.substr(at, all.find('\t', at) - at);
}

TEST(WireValues, RealsAreCarriedAsTheLibraryWritesThem) {
  const double cases[] = {19.99,   14.90,      0.05,        -1.25,    3,         0,
                          9999999, -9999999,   1234567.5,   999999.9, 999999.95, 0.12345678,
                          1e-9,    123.456789, 2.675,       -5e-7,    0.1 + 0.2, 4.35,
                          1.005,   -1234567.5, 99999.99999, 1e7};
  for (double x : cases) {
    SCOPED_TRACE(x);
    const WireReal real = RealOnWire(x);
    // Compared as text, mantissa and decimals must both agree: 125,2 and 1250,3 are the same value
    // but would fail.
    const std::string mine =
        real.carried ? std::to_string(real.mantissa) + "," + std::to_string(real.decimals)
                     : "refused";
    EXPECT_EQ(mine, LibraryWrites(x));
  }
}

TEST(WireValues, TextsAndRealsTheLineCannotCarryAreNamed) {
  EXPECT_EQ(TextRefusal("a\r\nb", true), "");
  EXPECT_NE(TextRefusal("a\r\nb", false), "");
  EXPECT_NE(TextRefusal("a\rb", true), "");
  EXPECT_NE(TextRefusal("a\tb", true), "");
  // The literal is split because \x0b followed directly by b would be read as one longer hex
  // escape.
  EXPECT_EQ(TextOnWire("a\r\nb\r"), "a\x0b"
                                    "b\r");
  EXPECT_EQ(RealRefusal(9999999), "");
  // Half a unit above the largest accepted value is refused, not rounded down.
  EXPECT_NE(RealRefusal(9999999.5), "");
  EXPECT_NE(RealRefusal(-1e7), "");
  EXPECT_EQ(WireRealText(RealOnWire(0.05)), "0.05");
  EXPECT_EQ(WireRealText(RealOnWire(-1.25)), "-1.25");
  // With seven whole digits the fraction is gone and the half has rounded up.
  EXPECT_EQ(WireRealText(RealOnWire(1234567.5)), "1234568");
}

}  // namespace
}  // namespace vantrel::common
