// Reading and writing rows as CSV (RFC 4180, through libcsv), JSON (an
// array of objects keyed by field name) and an aligned terminal table.
#pragma once

#include <functional>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "records.h"

namespace vantrel::common {

enum class Format { Csv, Json, Table };

// "csv", "json" or "table"; an InputError otherwise.
Format ParseFormat(const std::string &name);
// The format a file's extension names; an InputError when it names none.
Format FormatOfFile(const std::string &path);

struct ReadOptions {
  Format format = Format::Csv;
  // CSV: the field separator; 0 takes the one the header line uses most
  // (comma, semicolon or TAB), as spreadsheets save by locale.
  char delimiter = 0;
  // What the file was saved in; converted to UTF-8 before it is parsed.
  std::string inputEncoding = "UTF-8";
  // When given, a CSV header's columns are checked against these fields,
  // so that a typo is reported on the header's own line.
  const TableFields *fields = nullptr;
};

using RowHandler = std::function<void(const Row &row)>;

// Reads a CSV or JSON file and hands over each row as soon as it is
// complete, so that a large file never stands in memory as rows. An
// InputError naming the file and line (or record) for a file that cannot
// be read (not regular, over 64 MiB, not in its encoding) or a row that
// does not parse; rows before it have been handed over by then.
void ReadRowsEach(const std::string &path, const ReadOptions &options, const RowHandler &each);
// The same, collected.
RowSource ReadRows(const std::string &path, const ReadOptions &options);
RowSource ReadRows(const std::string &path, Format format);

struct RowTable {
  std::vector<std::string> columns;
  std::vector<std::vector<Cell>> rows;
};

// One row as a JSON object in column order, numbers as numbers.
nlohmann::ordered_json RowJson(const std::vector<std::string> &columns,
                               const std::vector<Cell> &cells);

void WriteCsv(std::ostream &out, const RowTable &table);
void WriteJson(std::ostream &out, const RowTable &table);
void WriteTable(std::ostream &out, const RowTable &table);
void WriteRows(std::ostream &out, const RowTable &table, Format format);

}  // namespace vantrel::common
