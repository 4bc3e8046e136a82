/*
 * Input passes through ReadRowsEach, which turns a path into UTF-8 text and gives it to the CSV or
 * JSON reader, and rows come back one at a time through a callback. ReadRecordsEach builds on it
 * by turning each row into a record under the size limits and the key check, and ReadRecords only
 * collects what that hands over, so both keep the same rules. Output starts from a RowTable of
 * cells, and WriteRows picks the writer. The cell type decides there whether a value is quoted,
 * parsed as a number or aligned to the right.
 */
#include "row_files.h"

#include <csv.h>

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <ostream>

#include "errors.h"
#include "input_file.h"
#include "row_readers.h"

namespace vantrel::common {

namespace {

// A dot counts only after the last slash: "Items.CSV" gives "csv", while "data.v2/items" gives an
// empty string, as the dot belongs to the directory.
std::string Extension(const std::string &path) {
  const auto dot = path.find_last_of('.');
  const auto slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

std::string CsvField(const std::string &text) {
  // The worst case is a text of nothing but quotes, each written twice, plus the enclosing pair,
  // so 2n + 2 bytes fit every text. csv_write returns the length it needed, and the string is cut
  // to that.
  std::string out(text.size() * 2 + 2, '\0');
  const std::size_t n = csv_write(out.data(), out.size(), text.data(), text.size());
  out.resize(n);
  return out;
}

// Display width of a UTF-8 text: one column per character; CJK characters
// take two on a terminal.
std::size_t DisplayWidth(const std::string &text) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte gives both length and width: "é" starts with 0xC3 and is two bytes in one
    // column, "中" starts with 0xE4 and is three bytes in two columns.
    std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    width += len >= 3 ? 2 : 1;
    i += len;
  }
  return width;
}

}  // namespace

Format ParseFormat(const std::string &name) {
  if (name == "csv") return Format::Csv;
  if (name == "json") return Format::Json;
  if (name == "table") return Format::Table;
  throw InputError("unknown format \"" + name + "\"; use csv, json or table");
}

Format FormatOfFile(const std::string &path) {
  const std::string ext = Extension(path);
  if (ext == "csv") return Format::Csv;
  if (ext == "json") return Format::Json;
  throw InputError(path + ": cannot tell the format from the name; end it in .csv or .json, "
                          "or give --format");
}

void ReadRowsEach(const std::string &path, const ReadOptions &options, const RowHandler &each) {
  if (options.format == Format::Table) {
    throw InputError(path + ": tables are for reading on a terminal; give a CSV or JSON file");
  }
  // Conversion has to come before parsing, because the second byte of a GBK character can be 0x5C,
  // which a JSON parser would take for a backslash.
  const std::string text = TextAsUtf8(ReadInputFile(path), options.inputEncoding, path);
  if (options.format == Format::Json) return ReadJsonRows(text, path, each);
  ReadCsvRows(text, path, options, each);
}

std::size_t ReadRecordsEach(const std::string &path, const ReadOptions &options,
                            const TableFields &fields, int (*init)(void *record),
                            const TextEncoding &encoding,
                            const std::function<void(const void *record)> &each) {
  // A copy, so that the table's fields can be set for the header check without touching the
  // caller's options.
  ReadOptions checked = options;
  checked.fields = &fields;
  // Holds no rows: FillRecord and KeyCheck get the row separately, and the source gives them the
  // file's name.
  const RowSource source{path, {}};
  const std::size_t size = fields.RecordSize();
  std::vector<unsigned char> record(size);
  std::size_t count = 0;
  KeyCheck keys(fields);
  ReadRowsEach(path, checked, [&](const Row &row) {
    // count + 1 is the record about to be built, so the limit is tested before any work on it.
    // With records of 1000 bytes and the default 536870912 bytes, 536870 records pass and the next
    // row is refused; the message gives the smaller of the two limits, here 536870.
    if (count + 1 > options.maxRecords || (count + 1) * size > options.maxRecordBytes) {
      throw InputError(PlaceOf(path, row) + ": more records than one transfer carries (at most " +
                       std::to_string(std::min(options.maxRecords, options.maxRecordBytes / size)) +
                       " of this table); split the file");
    }
    // One buffer serves every row. Zeroing it first removes what the previous row left, even in
    // bytes that init does not set; then come the defaults, and the cells last, so that a column
    // absent from the file keeps its default.
    std::fill(record.begin(), record.end(), 0);
    init(record.data());
    FillRecord(fields, source, row, encoding, record.data());
    // The key is checked on the filled record and before the handover, so a record with a repeated
    // key never reaches the callback, though the records before it already have.
    keys.Check(source, row, record.data());
    // The pointer leads into the shared buffer, which the next row overwrites, so a callback that
    // wants to keep the record must copy it before it returns.
    each(record.data());
    ++count;
  });
  return count;
}

Records ReadRecords(const std::string &path, const ReadOptions &options, const TableFields &fields,
                    int (*init)(void *record), const TextEncoding &encoding) {
  Records records{fields.RecordSize(), {}};
  ReadRecordsEach(path, options, fields, init, encoding,
                  [&](const void *record) { std::memcpy(records.Add(), record, records.size); });
  return records;
}

RowSource ReadRows(const std::string &path, const ReadOptions &options) {
  RowSource source{path, {}};
  ReadRowsEach(path, options, [&](const Row &row) { source.rows.push_back(row); });
  return source;
}

RowSource ReadRows(const std::string &path, Format format) {
  ReadOptions options;
  options.format = format;
  return ReadRows(path, options);
}

void WriteCsv(std::ostream &out, const RowTable &table) {
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    out << (c ? "," : "") << CsvField(table.columns[c]);
  }
  out << "\r\n";
  for (const auto &row : table.rows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      const Cell &cell = row[c];
      // Numbers go out bare and texts always quoted, so a comma, quote or line break inside a text
      // cannot split the row.
      out << (c ? "," : "") << (cell.type == Cell::Type::Number ? cell.text : CsvField(cell.text));
    }
    out << "\r\n";
  }
}

nlohmann::ordered_json RowJson(const std::vector<std::string> &columns,
                               const std::vector<Cell> &cells) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  // Stops at the shorter of the two lists, so a cell without a column name is left out.
  for (std::size_t c = 0; c < cells.size() && c < columns.size(); ++c) {
    if (cells[c].type == Cell::Type::Text) {
      object[columns[c]] = cells[c].text;
    } else {
      // Parsing the text makes it a JSON number instead of a string, so a Number cell must hold
      // valid JSON: "12.50" is written as 12.5.
      object[columns[c]] = nlohmann::ordered_json::parse(cells[c].text);
    }
  }
  return object;
}

void WriteJson(std::ostream &out, const RowTable &table) {
  nlohmann::ordered_json doc = nlohmann::ordered_json::array();
  for (const auto &row : table.rows) doc.push_back(RowJson(table.columns, row));
  // The whole document is turned into text before the first byte is written, so an exception from
  // dump, which a text that is not valid UTF-8 raises, leaves the stream untouched.
  out << doc.dump(2) << "\n";
}

void WriteTable(std::ostream &out, const RowTable &table) {
  std::vector<std::size_t> widths;
  for (const auto &c : table.columns) widths.push_back(DisplayWidth(c));
  for (const auto &row : table.rows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      // widths has one entry per column, so a row must not have more cells than the table has
      // columns.
      widths[c] = std::max(widths[c], DisplayWidth(row[c].text));
    }
  }
  auto put = [&](const std::string &text, std::size_t c, bool right) {
    // The subtraction is unsigned and relies on the pass above having measured every header and
    // cell, so that no text is wider than its column.
    const std::string pad(widths[c] - DisplayWidth(text), ' ');
    out << (c ? "  " : "") << (right ? pad + text : text + pad);
  };
  for (std::size_t c = 0; c < table.columns.size(); ++c) put(table.columns[c], c, false);
  out << "\n";
  for (const auto &row : table.rows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      put(row[c].text, c, row[c].type == Cell::Type::Number);
    }
    out << "\n";
  }
}

void WriteRows(std::ostream &out, const RowTable &table, Format format) {
  switch (format) {
    case Format::Csv:
      return WriteCsv(out, table);
    case Format::Json:
      return WriteJson(out, table);
    case Format::Table:
      return WriteTable(out, table);
  }
}

}  // namespace vantrel::common
