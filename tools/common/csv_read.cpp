// CSV as RFC 4180 through libcsv, with what spreadsheets add: a separator
// by locale, CR LF or LF, and a header naming the columns.
#include <csv.h>

#include <memory>
#include <vector>

#include "errors.h"
#include "row_readers.h"

namespace vantrel::common {

namespace {

// What libcsv's callbacks build between two calls: the rows completed so
// far, each with the line it began on. They are taken out after every
// call, so that no exception has to pass through libcsv.
struct CsvCollector {
  struct Done {
    std::vector<std::string> fields;
    int line = 0;
  };
  std::vector<Done> done;
  // Fields of the row still being read; empty means that the next field opens a row.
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
    self->done.push_back({std::move(self->current), self->rowStart});
    // A moved-from vector has no certain content, and Field relies on an empty one to notice a new
    // row.
    self->current.clear();
  }
};

struct ParserFree {
  void operator()(csv_parser *p) const {
    csv_free(p);
    delete p;
  }
};

// The separator the header line uses most, outside quotes.
char HeaderDelimiter(const std::string &text) {
  std::size_t comma = 0, semicolon = 0, tab = 0;
  bool quoted = false;
  for (char c : text) {
    // A doubled quote inside a quoted name flips the state twice and so changes nothing. A line
    // break inside quotes does not end the header.
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\n') break;
    comma += c == ',';
    semicolon += c == ';';
    tab += c == '\t';
  }
  // Comma wins its ties and semicolon wins over tab: two semicolons, two tabs and one comma give a
  // semicolon. A header with none of the three gives a comma.
  if (semicolon > comma && semicolon >= tab) return ';';
  if (tab > comma && tab > semicolon) return '\t';
  return ',';
}

// Turns finished rows into records for the handler: the first row names the columns, and later
// ones are paired with those names by position. It keeps references to the constructor's
// arguments, which must outlive it.
class CsvRows {
 public:
  CsvRows(const std::string &path, const ReadOptions &options, const RowHandler &each)
      : path_(path), options_(options), each_(each) {}

  void Take(CsvCollector::Done &row) {
    if (!haveHeader_) return Header(row);
    if (row.fields.size() == 1 && row.fields[0].empty()) return;  // a blank line
    if (row.fields.size() != header_.size()) {
      throw InputError(At(row.line) + "bad row: " + std::to_string(row.fields.size()) +
                       " fields where the header has " + std::to_string(header_.size()));
    }
    // The header and skipped lines take no record number, so the first data row is record 1. The
    // cells are moved out of the row, which is spent afterwards.
    Row out{row.line, ++records_, {}, {}};
    out.cells.reserve(row.fields.size());
    for (std::size_t c = 0; c < row.fields.size(); ++c) {
      out.cells.push_back({header_[c], {std::move(row.fields[c]), Cell::Type::Text}});
    }
    each_(out);
  }

 private:
  std::string At(int line) const { return path_ + ":" + std::to_string(line) + ": "; }

  void Header(CsvCollector::Done &row) {
    haveHeader_ = true;
    header_ = std::move(row.fields);
    for (std::size_t i = 0; i < header_.size(); ++i) {
      // Compared with the names before it: in plu,name,plu the third name meets the first.
      for (std::size_t k = 0; k < i; ++k) {
        if (header_[k] == header_[i]) {
          throw InputError(At(row.line) + "column \"" + Shown(header_[i]) +
                           "\" appears twice in the header");
        }
      }
      if (options_.fields && !options_.fields->Find(header_[i])) {
        throw InputError(At(row.line) + "column \"" + Shown(header_[i]) +
                         "\": no such field in this table");
      }
    }
  }

  const std::string &path_;
  const ReadOptions &options_;
  const RowHandler &each_;
  std::vector<std::string> header_;
  bool haveHeader_ = false;
  int records_ = 0;
};

}  // namespace

void ReadCsvRows(const std::string &text, const std::string &path, const ReadOptions &options,
                 const RowHandler &each) {
  std::unique_ptr<csv_parser, ParserFree> parser(new csv_parser);
  // Strict mode makes a misplaced quote an error, and strict fini does the same for a quoted field
  // still open at the end.
  if (csv_init(parser.get(), CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL) != 0) {
    // Released first, so that ParserFree does not call csv_free on a parser whose setup failed.
    delete parser.release();
    throw InputError("out of memory");
  }
  csv_set_delim(parser.get(), static_cast<unsigned char>(
                                  options.delimiter ? options.delimiter : HeaderDelimiter(text)));
  CsvCollector collected;
  CsvRows rows(path, options, each);
  auto drain = [&] {
    for (auto &row : collected.done) rows.Take(row);
    collected.done.clear();
  };
  // Fed a line at a time, so the collector knows which line each row
  // starts on.
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::size_t length = end - at;
    // csv_parse stops early at an error, so a short count is the sign of failure.
    if (csv_parse(parser.get(), text.data() + at, length, CsvCollector::Field, CsvCollector::EndRow,
                  &collected) != length) {
      throw InputError(path + ":" + std::to_string(collected.line) +
                       ": bad CSV row (a quote out of place or a quoted field that never ends)");
    }
    drain();
    ++collected.line;
    at = end;
  }
  if (csv_fini(parser.get(), CsvCollector::Field, CsvCollector::EndRow, &collected) != 0) {
    // The line number was already advanced past the last line fed, hence the less one.
    throw InputError(path + ":" + std::to_string(collected.line - 1) +
                     ": bad CSV row (a quoted field that never ends)");
  }
  // A last row without a line break is completed by csv_fini, so it is still waiting here.
  drain();
}

}  // namespace vantrel::common
