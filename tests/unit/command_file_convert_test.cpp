#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "batch/command_file_convert.h"

namespace vantrel {
namespace {

// A stand-in for the step engine: the line's first TAB field is the item
// Number (after a "#", to show such lines are items too); a line starting
// with "x" answers stop. The record line shows the
// Number and the row index the steps saw; item 13 does not travel.
struct FakeSteps {
  std::vector<std::string> ranSteps;
  CommandFileSteps Get() {
    return {[this](const ItemList &steps, std::string_view line, int32_t r, PluRecord &rec) {
              ranSteps = steps;
              if (line.starts_with('x')) return false;
              if (line.starts_with('#')) line.remove_prefix(1);
              rec.Number = std::stoi(std::string(line.substr(0, line.find('\t'))));
              rec.ItemCode = r;
              return true;
            },
            [](PluRecord &rec) {
              rec = PluRecord{};
              rec.Class = 9;
            },
            [](const PluRecord &rec) {
              return "PLU\t" + std::to_string(rec.Number) + "\tr" + std::to_string(rec.ItemCode) +
                     "\t";
            },
            [](const PluRecord &rec) { return rec.Number != 13; }};
  }
};

class CommandFileConvert : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() /
            ("vantrel-cf-" + std::to_string(::getpid()) + ".txt");
  }
  void TearDown() override { std::filesystem::remove(path_); }
  void Write(const std::string &bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
  std::string Convert(std::string_view format) {
    std::string out;
    converted_ = ConvertCommandFile(format, path_.string(), fake_.Get(), out);
    return out;
  }
  bool converted_ = false;
  std::filesystem::path path_;
  FakeSteps fake_;
};

TEST_F(CommandFileConvert, NumberRangeRowIndexAndLineEnds) {
  Write("7\ta\n\n0\tzero\r\n9999999\tbig\nx\tstop\n9999998\tmax\r\n1\n-3\n#5\n");
  EXPECT_EQ(Convert("FILE_PLU#S#@Number"),
            "DWL\tPLU\t\nPLU\t7\tr0\t\nPLU\t9999998\tr1\t\nPLU\t1\tr2\t\nPLU\t5\tr3\t\n"
            "END\tPLU\t\n");
  EXPECT_EQ(fake_.ranSteps, (ItemList{"S", "@Number"}));
}

TEST_F(CommandFileConvert, EveryBlockRereadsTheFile) {
  Write("4\n5");
  EXPECT_EQ(Convert("FILE_PLU#A#_X#B#_PLU#C"),
            "DWL\tPLU\t\nPLU\t4\tr0\t\nPLU\t5\tr1\t\nEND\tPLU\t\n"
            "DWL\tPLU\t\nPLU\t4\tr0\t\nPLU\t5\tr1\t\nEND\tPLU\t\n");
  EXPECT_EQ(fake_.ranSteps, ItemList{"C"});
}

TEST_F(CommandFileConvert, ARecordThatDoesNotTravelRefusesTheFile) {
  // Out of range, the item is dropped before it is judged.
  Write("4\n10000013\n13\n5\n");
  EXPECT_EQ(Convert("FILE_PLU#A"), "");
  EXPECT_FALSE(converted_);
  Write("4\n10000013\n5\n");
  EXPECT_EQ(Convert("FILE_PLU#A"), "DWL\tPLU\t\nPLU\t4\tr0\t\nPLU\t5\tr1\t\nEND\tPLU\t\n");
  EXPECT_TRUE(converted_);
}

TEST_F(CommandFileConvert, NoFileOrNoPrefix) {
  EXPECT_EQ(Convert("FILE_PLU#S"), "DWL\tPLU\t\nEND\tPLU\t\n");
  Write("4\n");
  EXPECT_EQ(Convert("PLU#S"), "");
  EXPECT_EQ(Convert("FILE#S"), "");
}

}  // namespace
}  // namespace vantrel
