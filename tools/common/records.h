// Records as rows of named values, the shape every file format shares, and
// back. Field names, types and widths come from the library's description
// of the table (table_fields.h), so a column the table does not have, or a
// value its field cannot hold, is refused here, before anything is sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "table_fields.h"
#include "text_encoding.h"

namespace vantrel::common {

struct Cell {
  enum class Type { Text, Number };
  std::string text;
  Type type = Type::Text;
};

// One row of an input file: where it was, and its cells by column.
struct Row {
  int line = 0;    // 1-based line of the file, 0 when the format has none
  int record = 0;  // 1-based position among the file's records
  std::vector<std::pair<std::string, Cell>> cells;
  // Arrays of rows under a column, where the format has them (JSON): a
  // print format's "Items". Tables without nesting refuse them.
  std::vector<std::pair<std::string, std::vector<Row>>> nested = {};
};

// How messages name a row: "file:line", or "file: record N" for a format
// without lines.
std::string PlaceOf(const std::string &file, const Row &row);

struct RowSource {
  std::string file;
  std::vector<Row> rows;
};

// A table's records as raw bytes, one record after another, in the layout
// of the public header.
struct Records {
  std::size_t size = 0;
  std::vector<unsigned char> bytes;
  std::size_t Count() const { return size ? bytes.size() / size : 0; }
  void *At(std::size_t i) { return bytes.data() + i * size; }
  const void *At(std::size_t i) const { return bytes.data() + i * size; }
  void *Add() {
    bytes.resize(bytes.size() + size);
    return At(Count() - 1);
  }
};

// Fills one record from a row over what is already in it (the Init
// defaults, as a rule). An InputError naming the file, line and column for
// an unknown column, a value that is not a number where one belongs, a text
// that does not convert, or one longer than its field.
void FillRecord(const TableFields &fields, const RowSource &source, const Row &row,
                const TextEncoding &encoding, void *record);
// Every row as a record: init (the table's KQ_Init function) first, then
// the row's cells. Keys are left to the caller (KeyCheck, or ReadRecords,
// which checks them).
Records RowsToRecords(const TableFields &fields, int (*init)(void *record), const RowSource &source,
                      const TextEncoding &encoding);

// Watches the key of the records of one file: a record must carry its key
// (a scale keeps records by it, and an empty one would become key 0), and
// each key comes once, since a second record of a key would replace the
// first on the scale.
class KeyCheck {
 public:
  explicit KeyCheck(const TableFields &fields);
  // An InputError naming the row's place for a row whose key cell is
  // missing or empty, or whose key an earlier row had (naming that row too).
  void Check(const RowSource &source, const Row &row, const void *record);

 private:
  const TableFields *fields_;
  const Field *key_ = nullptr;
  std::string keyName_;
  // The key's value -> the line (or record) it was first on.
  std::unordered_map<int32_t, int> numberKeys_;
  std::unordered_map<std::string, int> textKeys_;
};

// A record as cells in field order. A DecodeError naming the record
// (position counts from 1) for a text that does not convert from the
// scale's code page.
std::vector<Cell> RecordCells(const TableFields &fields, const void *record,
                              const TextEncoding &encoding, std::size_t position);

}  // namespace vantrel::common
