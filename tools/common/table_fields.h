// The fields of a table's records as the library describes them
// (Vantrel_GetFields): what names a file's columns may use, where each
// value sits in the record, how it travels and which field keys a record.
// Every reader, writer and check of the shared record handling works from
// this one description.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::common {

enum class FieldType {
  Integer,  // int32
  Real,     // double, "M,D" on the wire
  Text,     // char[width]; CR LF travels as VT
  RawText,  // char[width], sent as it is
  Year,     // int32 full year, the year minus 2000 on the wire
};

struct Field {
  std::string name;
  FieldType type = FieldType::Integer;
  std::size_t width = 0;   // bytes in the record
  std::size_t offset = 0;  // bytes from the record's start
  int position = 0;        // place on the record line, 1 after the code
  bool key = false;        // the field a scale keys its records by
  bool detail = false;     // reports: travels on the detail line

  bool IsText() const { return type == FieldType::Text || type == FieldType::RawText; }
};

class TableFields {
 public:
  TableFields() = default;
  TableFields(std::string table, std::size_t recordSize, std::vector<Field> fields);

  const std::string &Table() const { return table_; }
  std::size_t RecordSize() const { return recordSize_; }
  const std::vector<Field> &Fields() const { return fields_; }
  // Case-insensitive, as the library's own lookup by name; null for none.
  const Field *Find(std::string_view name) const;
  // The key field; null for a table without one.
  const Field *Key() const;
  std::vector<std::string> ColumnNames() const;

 private:
  std::string table_;
  std::size_t recordSize_ = 0;
  std::vector<Field> fields_;
};

// The fields of a record table the library knows by this name ("plu",
// "printformat", "printformatitem", "report", "custom" after KQ_LoadCustom,
// ...). An InputError for a name the library does not know.
TableFields FieldsOf(std::string_view table);

}  // namespace vantrel::common
