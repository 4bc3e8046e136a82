// Reading and writing rows as CSV (RFC 4180, through libcsv), JSON (an
// array of objects keyed by field name) and an aligned terminal table.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "records.h"

namespace vantrel::common {

enum class Format { Csv, Json, Table };

// "csv", "json" or "table"; an InputError otherwise.
Format ParseFormat(const std::string &name);
// The format a file's extension names; an InputError when it names none.
Format FormatOfFile(const std::string &path);

// Reads a CSV or JSON file; an InputError naming the file and line for a
// file that cannot be read or a row that does not parse.
RowSource ReadRows(const std::string &path, Format format);

struct RowTable {
  std::vector<std::string> columns;
  std::vector<std::vector<Cell>> rows;
};

void WriteCsv(std::ostream &out, const RowTable &table);
void WriteJson(std::ostream &out, const RowTable &table);
void WriteTable(std::ostream &out, const RowTable &table);
void WriteRows(std::ostream &out, const RowTable &table, Format format);

}  // namespace vantrel::common
