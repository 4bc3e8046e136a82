#include "row_files.h"

#include <csv.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "errors.h"

namespace vantrel::common {

namespace {

std::string Extension(const std::string &path) {
  const auto dot = path.find_last_of('.');
  const auto slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

std::string ReadWhole(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError(path + ": cannot open the file for reading");
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// What libcsv's callbacks build: the rows of fields, with the line each row
// began on.
struct CsvCollector {
  std::vector<std::vector<std::string>> rows;
  std::vector<int> lines;
  std::vector<std::string> current;
  int line = 1;
  int rowStart = 0;

  static void Field(void *data, std::size_t size, void *user) {
    auto *self = static_cast<CsvCollector *>(user);
    if (self->current.empty()) self->rowStart = self->line;
    self->current.emplace_back(static_cast<const char *>(data), size);
  }
  static void EndRow(int, void *user) {
    auto *self = static_cast<CsvCollector *>(user);
    if (self->current.empty()) self->rowStart = self->line;
    self->rows.push_back(std::move(self->current));
    self->lines.push_back(self->rowStart);
    self->current.clear();
  }
};

RowSource ReadCsv(const std::string &path) {
  const std::string text = ReadWhole(path);
  csv_parser parser;
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL) != 0) {
    throw InputError("out of memory");
  }
  CsvCollector collected;
  // Fed a line at a time, so the collector knows which line each row
  // starts on.
  std::size_t at = 0;
  bool failed = false;
  while (at < text.size() && !failed) {
    std::size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::size_t length = end - at;
    if (csv_parse(&parser, text.data() + at, length, CsvCollector::Field, CsvCollector::EndRow,
                  &collected) != length) {
      failed = true;
      break;
    }
    ++collected.line;
    at = end;
  }
  if (!failed && csv_fini(&parser, CsvCollector::Field, CsvCollector::EndRow, &collected) != 0) {
    failed = true;
  }
  csv_free(&parser);
  if (failed) {
    throw InputError(path + ":" + std::to_string(collected.line) +
                       ": bad CSV row (a quote out of place or a quoted field that never ends)");
  }
  RowSource source{path, {}};
  if (collected.rows.empty()) return source;
  const std::vector<std::string> header = collected.rows.front();
  for (std::size_t i = 0; i < header.size(); ++i) {
    for (std::size_t k = 0; k < i; ++k) {
      if (header[k] == header[i]) {
        throw InputError(path + ":" + std::to_string(collected.lines[0]) + ": column \"" +
                           header[i] + "\" appears twice in the header");
      }
    }
  }
  for (std::size_t r = 1; r < collected.rows.size(); ++r) {
    const auto &fields = collected.rows[r];
    if (fields.size() == 1 && fields[0].empty()) continue;  // a blank line
    const int line = collected.lines[r];
    if (fields.size() != header.size()) {
      throw InputError(path + ":" + std::to_string(line) + ": bad row: " +
                         std::to_string(fields.size()) + " fields where the header has " +
                         std::to_string(header.size()));
    }
    Row row{line, static_cast<int>(source.rows.size() + 1), {}};
    for (std::size_t c = 0; c < fields.size(); ++c) {
      row.cells.push_back({header[c], {fields[c], Cell::Type::Text}});
    }
    source.rows.push_back(std::move(row));
  }
  return source;
}

RowSource ReadJson(const std::string &path) {
  const std::string text = ReadWhole(path);
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error &e) {
    // The byte position is all the parser gives; the line is counted here.
    const std::size_t byte = std::min<std::size_t>(e.byte, text.size());
    const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<long>(byte), '\n');
    throw InputError(path + ":" + std::to_string(line) + ": not valid JSON");
  }
  if (!doc.is_array()) throw InputError(path + ": JSON must be an array of objects");
  RowSource source{path, {}};
  int position = 0;
  for (const auto &item : doc) {
    ++position;
    if (!item.is_object()) {
      throw InputError(path + ": record " + std::to_string(position) + ": not an object");
    }
    Row row{0, position, {}};
    for (const auto &[key, value] : item.items()) {
      Cell cell;
      if (value.is_string()) {
        cell = {value.get<std::string>(), Cell::Type::Text};
      } else if (value.is_number()) {
        cell = {value.dump(), Cell::Type::Number};
      } else {
        throw InputError(path + ": record " + std::to_string(position) + ": column \"" + key +
                           "\": a number or a text is expected");
      }
      row.cells.emplace_back(key, std::move(cell));
    }
    source.rows.push_back(std::move(row));
  }
  return source;
}

std::string CsvField(const std::string &text) {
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

RowSource ReadRows(const std::string &path, Format format) {
  if (format == Format::Json) return ReadJson(path);
  if (format == Format::Csv) return ReadCsv(path);
  throw InputError(path + ": tables are for reading on a terminal; give a CSV or JSON file");
}

void WriteCsv(std::ostream &out, const RowTable &table) {
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    out << (c ? "," : "") << CsvField(table.columns[c]);
  }
  out << "\r\n";
  for (const auto &row : table.rows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      const Cell &cell = row[c];
      out << (c ? "," : "") << (cell.type == Cell::Type::Number ? cell.text : CsvField(cell.text));
    }
    out << "\r\n";
  }
}

void WriteJson(std::ostream &out, const RowTable &table) {
  nlohmann::ordered_json doc = nlohmann::ordered_json::array();
  for (const auto &row : table.rows) {
    nlohmann::ordered_json item = nlohmann::ordered_json::object();
    for (std::size_t c = 0; c < row.size(); ++c) {
      const Cell &cell = row[c];
      if (cell.type == Cell::Type::Text) {
        item[table.columns[c]] = cell.text;
      } else {
        item[table.columns[c]] = nlohmann::ordered_json::parse(cell.text);
      }
    }
    doc.push_back(std::move(item));
  }
  out << doc.dump(2) << "\n";
}

void WriteTable(std::ostream &out, const RowTable &table) {
  std::vector<std::size_t> widths;
  for (const auto &c : table.columns) widths.push_back(DisplayWidth(c));
  for (const auto &row : table.rows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      widths[c] = std::max(widths[c], DisplayWidth(row[c].text));
    }
  }
  auto put = [&](const std::string &text, std::size_t c, bool right) {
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
