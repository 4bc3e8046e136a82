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
  // ReadRecords: at most this many records, and records of at most this
  // many bytes together, the most one upload of the library brings back;
  // a file beyond them could not even be read back from a scale.
  std::size_t maxRecords = 1000000;
  std::size_t maxRecordBytes = std::size_t{512} << 20;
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

// Reads a file of a table's records: each row read, filled over init (the
// table's KQ_Init function), its key checked, then appended, so that no row
// is kept. An InputError for the first row or value refused.
Records ReadRecords(const std::string &path, const ReadOptions &options, const TableFields &fields,
                    int (*init)(void *record), const TextEncoding &encoding);
// The same, each record handed over as soon as it is checked (to be staged
// at once, say) and not kept; the count read is returned.
std::size_t ReadRecordsEach(const std::string &path, const ReadOptions &options,
                            const TableFields &fields, int (*init)(void *record),
                            const TextEncoding &encoding,
                            const std::function<void(const void *record)> &each);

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
