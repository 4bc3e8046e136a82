// Records as rows of named values, the shape every file format shares:
// field names and kinds come from the table schema, so a column the
// library does not know is caught here, before anything is sent.
#pragma once

#include <string>
#include <vector>

#include "protocol/schema.h"
#include "table_kinds.h"
#include "text_encoding.h"

namespace vantrel::cli {

struct Cell {
  enum class Type { Text, Number };
  std::string text;
  Type type = Type::Text;
};

// One row of an input file: where it was, and its cells by column.
struct Row {
  int line = 0;  // 1-based line of the file, 0 when the format has none
  int record = 0;  // 1-based position among the file's records
  std::vector<std::pair<std::string, Cell>> cells;
};

struct RowSource {
  std::string file;
  std::vector<Row> rows;
};

// Fills one record from a row: Init defaults first (init), then each cell.
// Throws a usage failure naming the file, line and column for an unknown
// column, a value that is not a number where one belongs, a text that does
// not convert, or one longer than its field.
void FillRecord(const TableSchema &schema, const RowSource &source, const Row &row,
                const TextEncoding &encoding, void *record);
Records RowsToRecords(const TableSchema &schema, std::size_t recordSize,
                      int (*init)(void *record), const RowSource &source,
                      const TextEncoding &encoding);

// A record as cells in the schema's field order. Texts that do not
// convert from the scale's code page throw a failure naming the record.
std::vector<Cell> RecordCells(const TableSchema &schema, const void *record,
                              const TextEncoding &encoding, std::size_t position);
std::vector<std::string> ColumnNames(const TableSchema &schema);

// The sales report's columns: header fields, then detail fields.
const TableSchema &ReportColumns();

}  // namespace vantrel::cli
