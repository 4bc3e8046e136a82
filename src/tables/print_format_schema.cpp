#include <array>
#include <cstddef>

#include "tables/print_format.h"
#include "vantrel/vantrel.h"

namespace vantrel {

namespace {

// Both the size of a text and the distance from one text to the next in AddTexts, so it must match
// the text arrays of the record.
constexpr std::size_t kText = 256;

constexpr std::array<std::string_view, 16> kTextANames{
    "TextA1", "TextA2",  "TextA3",  "TextA4",  "TextA5",  "TextA6",  "TextA7",  "TextA8",
    "TextA9", "TextA10", "TextA11", "TextA12", "TextA13", "TextA14", "TextA15", "TextA16"};
constexpr std::array<std::string_view, 16> kTextBNames{
    "TextB1", "TextB2",  "TextB3",  "TextB4",  "TextB5",  "TextB6",  "TextB7",  "TextB8",
    "TextB9", "TextB10", "TextB11", "TextB12", "TextB13", "TextB14", "TextB15", "TextB16"};
constexpr std::array<std::string_view, 12> kValueNames{"Value1", "Value2",  "Value3",  "Value4",
                                                       "Value5", "Value6",  "Value7",  "Value8",
                                                       "Value9", "Value10", "Value11", "Value12"};

// A format integer that is present but unreadable takes its Init value, not
// 0 as in the flat tables.
constexpr FieldSpec FormatInt(std::string_view name, std::size_t offset, double init) {
  return WithReadDefault(IntField(name, offset, init), init);
}

void AddTexts(std::vector<FieldSpec> &fields, const std::array<std::string_view, 16> &names,
              std::size_t offset) {
  // The third name, TextA3, has i = 2 and lands 512 bytes after the start of the block.
  for (std::size_t i = 0; i < names.size(); ++i) {
    fields.push_back(TextField(names[i], offset + i * kText, kText));
  }
}

TableSchema BuildFormatSchema() {
  TableSchema schema{"LAB", sizeof(PrintFormatRecord), {}};
  // Push order is line order: 5 fields, 16 texts, Param4 and 16 more texts make the 38 of a LAB
  // line.
  std::vector<FieldSpec> &f = schema.fields;
  f.push_back(FormatInt("Number", offsetof(PrintFormatRecord, Number), 0));
  f.push_back(TextField("Name", offsetof(PrintFormatRecord, Name), kText));
  f.push_back(FormatInt("Param1", offsetof(PrintFormatRecord, Param1), 1));
  f.push_back(FormatInt("Param2", offsetof(PrintFormatRecord, Param2), 40));
  f.push_back(FormatInt("Param3", offsetof(PrintFormatRecord, Param3), 30));
  AddTexts(f, kTextANames, offsetof(PrintFormatRecord, TextA));
  f.push_back(FormatInt("Param4", offsetof(PrintFormatRecord, Param4), 1));
  AddTexts(f, kTextBNames, offsetof(PrintFormatRecord, TextB));
  return schema;
}

TableSchema BuildItemSchema() {
  // Value5, Value9 .. Value12 have Init values; the others start at 0.
  constexpr std::array<double, 12> kInit{0, 0, 0, 0, 1, 0, 0, 0, 20, 20, 200, 50};
  TableSchema schema{"LAS", sizeof(PrintFormatItemRecord), {}};
  for (std::size_t i = 0; i < kValueNames.size(); ++i) {
    // Takes the record to be twelve 32-bit integers in a row from offset 0: Value9 has i = 8, so
    // it sits at byte 32 and starts at 20. Unlike the format integers, these carry no read
    // default.
    schema.fields.push_back(IntField(kValueNames[i], i * sizeof(int32_t), kInit[i]));
  }
  return schema;
}

}  // namespace

const TableSchema &PrintFormatSchema() {
  static const TableSchema schema = BuildFormatSchema();
  return schema;
}

const TableSchema &PrintFormatItemSchema() {
  static const TableSchema schema = BuildItemSchema();
  return schema;
}

}  // namespace vantrel
