// Describes one flat record kind once: its code, its record size and, per
// wire field, where the value lives in the record and how it travels. The
// transfer engine builds lines, parses them, fills Init defaults and serves
// field access by name from this one description.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

enum class FieldKind {
  Integer,  // int32, signed decimal
  Real,     // double, "M,D"
  Text,     // char[width], through the text encoder and decoder
  RawText,  // char[width], written as is, read through the decoder
  Year,     // int32 full year; the line carries the year minus 2000
};

struct FieldSpec {
  std::string_view name;
  std::size_t offset = 0;
  FieldKind kind = FieldKind::Integer;
  std::size_t width = 0;        // text fields: bytes including the terminator
  double initValue = 0.0;       // Init default of a number field
  std::string_view initText{};  // Init default of a text field
  double readDefault = 0.0;     // a number field present but unreadable
};

// Builders that keep schema tables short and readable.
constexpr FieldSpec IntField(std::string_view name, std::size_t offset, double init = 0.0) {
  return {name, offset, FieldKind::Integer, 0, init, {}, 0.0};
}
constexpr FieldSpec RealField(std::string_view name, std::size_t offset, double init = 0.0) {
  return {name, offset, FieldKind::Real, 0, init, {}, 0.0};
}
constexpr FieldSpec TextField(std::string_view name, std::size_t offset, std::size_t width,
                              std::string_view init = {}) {
  return {name, offset, FieldKind::Text, width, 0.0, init, 0.0};
}
constexpr FieldSpec RawTextField(std::string_view name, std::size_t offset, std::size_t width,
                                 std::string_view init = {}) {
  return {name, offset, FieldKind::RawText, width, 0.0, init, 0.0};
}
constexpr FieldSpec YearField(std::string_view name, std::size_t offset) {
  return {name, offset, FieldKind::Year, 0, 2000.0, {}, 0.0};
}
// For the record kinds whose number fields, present but unreadable (an
// integer) or empty (a real), take a value of their own rather than 0.
constexpr FieldSpec WithReadDefault(FieldSpec field, double readDefault) {
  field.readDefault = readDefault;
  return field;
}

struct TableSchema {
  std::string code;
  std::size_t recordSize = 0;
  std::vector<FieldSpec> fields;  // in wire order, line field 1 first

  // Case-insensitive lookup by field name; null when there is none.
  const FieldSpec *Find(std::string_view name) const;
};

// Zero-fills the record, then applies every field's Init default.
void InitRecord(const TableSchema &schema, void *record);

// Appends the record line (code, every field, each followed by TAB; no CR LF).
void AppendRecordLine(std::string &line, const TableSchema &schema, const void *record);
std::string BuildRecordLine(const TableSchema &schema, const void *record);

// Whether every field of a record travels as the value it is: each text
// (TextTravels, encoded for Text fields) and each real (RealTravels).
// Integers always do. Made once for many records of one schema.
class RecordCheck {
 public:
  explicit RecordCheck(const TableSchema &schema);
  bool Travels(const void *record) const;

 private:
  struct Text {
    std::size_t offset;
    std::size_t width;
    bool encoded;
  };
  std::vector<std::size_t> reals_;
  std::vector<Text> texts_;
};
bool RecordTravels(const TableSchema &schema, const void *record);

// Fills a record from the fields of a received line whose first field is the
// code: Init defaults first, then every wire field the line carries.
void ParseRecordLine(const TableSchema &schema, const std::vector<std::string_view> &fields,
                     void *record);

// Reads one wire field into the record the way the line parser does, for
// parsers that must not reset the fields a line leaves out.
void ReadField(const FieldSpec &field, std::string_view value, void *record);

}  // namespace vantrel
