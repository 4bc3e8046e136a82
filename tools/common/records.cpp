#include "records.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "errors.h"

namespace vantrel::common {

namespace {

std::string Where(const RowSource &source, const Row &row, const std::string &column) {
  std::string at = source.file;
  // Appended piecewise: GCC 12 at -O3 takes ":" + std::string for an
  // overlapping copy (-Wrestrict).
  at += row.line > 0 ? ":" : ": record ";
  at += std::to_string(row.line > 0 ? row.line : row.record);
  return at + ": column \"" + Shown(column) + "\"";
}

bool ParseInteger(const std::string &text, int32_t &out) {
  const char *end = text.data() + text.size();
  auto [at, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && at == end && !text.empty();
}

bool ParseReal(const std::string &text, double &out) {
  const char *begin = text.data();
  const char *end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  auto [at, ec] = std::from_chars(begin, end, out);
  return ec == std::errc() && at == end && begin != end && std::isfinite(out);
}

void SetField(const Field &field, const Cell &cell, const std::string &where,
              const TextEncoding &encoding, void *record) {
  auto *base = static_cast<unsigned char *>(record) + field.offset;
  switch (field.type) {
    case FieldType::Integer:
    case FieldType::Year: {
      int32_t value = 0;
      if (!ParseInteger(cell.text, value)) {
        throw InputError(where + ": \"" + Shown(cell.text) + "\" is not a whole number");
      }
      std::memcpy(base, &value, sizeof value);
      return;
    }
    case FieldType::Real: {
      double value = 0;
      if (!ParseReal(cell.text, value)) {
        throw InputError(where + ": \"" + Shown(cell.text) + "\" is not a number");
      }
      std::memcpy(base, &value, sizeof value);
      return;
    }
    case FieldType::Text:
    case FieldType::RawText: {
      if (cell.type != Cell::Type::Text) {
        throw InputError(where + ": a text is expected, in quotes");
      }
      std::optional<std::string> bytes = encoding.ToScale(cell.text);
      if (!bytes) {
        throw InputError(where + ": the text cannot be converted to " + encoding.Name());
      }
      if (bytes->find('\0') != std::string::npos) {
        throw InputError(where + ": the text holds a zero byte");
      }
      if (bytes->size() > field.width - 1) {
        throw InputError(where + ": the text is " + std::to_string(bytes->size()) +
                         " bytes long; the field holds at most " +
                         std::to_string(field.width - 1));
      }
      std::memset(base, 0, field.width);
      std::memcpy(base, bytes->data(), bytes->size());
      return;
    }
  }
}

std::string RealText(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : "0";
}

}  // namespace

void FillRecord(const TableFields &fields, const RowSource &source, const Row &row,
                const TextEncoding &encoding, void *record) {
  if (!row.nested.empty()) {
    throw InputError(Where(source, row, row.nested.front().first) +
                     ": a number or a text is expected");
  }
  for (const auto &[column, cell] : row.cells) {
    const std::string where = Where(source, row, column);
    const Field *field = fields.Find(column);
    if (!field) throw InputError(where + ": no such field in this table");
    // An empty cell of a number field stands for "not given": the default
    // stays. An empty text is a text.
    if (cell.text.empty() && !field->IsText()) continue;
    SetField(*field, cell, where, encoding, record);
  }
}

Records RowsToRecords(const TableFields &fields, int (*init)(void *record),
                      const RowSource &source, const TextEncoding &encoding) {
  Records records{fields.RecordSize(), {}};
  for (const Row &row : source.rows) {
    void *record = records.Add();
    init(record);
    FillRecord(fields, source, row, encoding, record);
  }
  return records;
}

std::vector<Cell> RecordCells(const TableFields &fields, const void *record,
                              const TextEncoding &encoding, std::size_t position) {
  std::vector<Cell> cells;
  cells.reserve(fields.Fields().size());
  for (const Field &field : fields.Fields()) {
    const auto *base = static_cast<const unsigned char *>(record) + field.offset;
    switch (field.type) {
      case FieldType::Integer:
      case FieldType::Year: {
        int32_t value = 0;
        std::memcpy(&value, base, sizeof value);
        cells.push_back({std::to_string(value), Cell::Type::Number});
        break;
      }
      case FieldType::Real: {
        double value = 0;
        std::memcpy(&value, base, sizeof value);
        cells.push_back({RealText(value), Cell::Type::Number});
        break;
      }
      case FieldType::Text:
      case FieldType::RawText: {
        const auto *text0 = reinterpret_cast<const char *>(base);
        const std::string_view bytes(text0, strnlen(text0, field.width));
        std::optional<std::string> text = encoding.FromScale(bytes);
        if (!text || !IsValidUtf8(*text)) {
          throw DecodeError("record " + std::to_string(position) + ", field \"" + field.name +
                            "\": the text is not " + encoding.Name() +
                            "; try --encoding GBK (or the scale's code page)");
        }
        cells.push_back({*text, Cell::Type::Text});
        break;
      }
    }
  }
  return cells;
}

}  // namespace vantrel::common
