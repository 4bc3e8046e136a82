/*
 * Converts between rows of text cells and binary records, guided by the field descriptions in
 * TableFields. On the way in, RowsToRecords initialises a record and FillRecord writes the given
 * cells over it; SetField picks the converter, which refuses what the field cannot carry. KeyCheck
 * works on a record already filled and finds missing and repeated keys. On the way out,
 * RecordCells turns a record into cells in field order. Bad input ends in an InputError that names
 * the place and column, undecodable scale text in a DecodeError.
 */
#include "records.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <limits>

#include "errors.h"
#include "wire_values.h"

namespace vantrel::common {

namespace {

std::string Where(const RowSource &source, const Row &row, const std::string &column) {
  return PlaceOf(source.file, row) + ": column \"" + Shown(column) + "\"";
}

enum class Parsed { Ok, NotANumber, OutOfRange };

// A whole number or a real as from_chars reads it, a leading "+" allowed.
template <typename Number>
Parsed ParseNumber(const std::string &text, Number &out) {
  const char *begin = text.data();
  const char *end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  auto [at, ec] = std::from_chars(begin, end, out);
  // Tested before the range, so that text with a tail is not called too large. 12.5 read as a
  // whole number stops at the point and is refused here, and a lone + leaves nothing to read.
  if (begin == end || at != end) return Parsed::NotANumber;
  if (ec == std::errc::result_out_of_range) return Parsed::OutOfRange;
  return ec == std::errc() ? Parsed::Ok : Parsed::NotANumber;
}

std::string Quoted(const Cell &cell) { return "\"" + Shown(cell.text) + "\""; }

void SetInteger(const Field &field, const Cell &cell, const std::string &where, void *at) {
  int32_t value = 0;
  switch (ParseNumber(cell.text, value)) {
    case Parsed::NotANumber:
      throw InputError(where + ": " + Quoted(cell) + " is not a whole number");
    case Parsed::OutOfRange:
      throw InputError(where + ": " + Quoted(cell) +
                       " is out of range: a whole number from -2147483648 to 2147483647");
    case Parsed::Ok:
      break;
  }
  // The line carries the year less 2000, which must fit as well.
  if (field.type == FieldType::Year && value < std::numeric_limits<int32_t>::min() + 2000) {
    throw InputError(where + ": " + Quoted(cell) + " is out of range for a year");
  }
  std::memcpy(at, &value, sizeof value);
}

void SetReal(const Cell &cell, const std::string &where, void *at) {
  double value = 0;
  switch (ParseNumber(cell.text, value)) {
    case Parsed::NotANumber:
      throw InputError(where + ": " + Quoted(cell) + " is not a number");
    case Parsed::OutOfRange:
      throw InputError(
          where + ": " + Quoted(cell) +
          " is out of range: the scale takes at most 9999999 and at least -9999999 here");
    case Parsed::Ok:
      break;
  }
  // A value can fit a double and still be refused for the scale. The returned text completes the
  // message; an empty one means accepted.
  if (const std::string refused = RealRefusal(value); !refused.empty()) {
    throw InputError(where + ": " + Quoted(cell) + " is " + refused);
  }
  std::memcpy(at, &value, sizeof value);
}

void SetText(const Field &field, const Cell &cell, const std::string &where,
             const TextEncoding &encoding, void *at) {
  // CSV cells are Text throughout, so this meets JSON numbers: 123 is refused where "123" is
  // accepted. Number fields take either.
  if (cell.type != Cell::Type::Text) throw InputError(where + ": a text is expected, in quotes");
  std::optional<std::string> bytes = encoding.ToScale(cell.text);
  if (!bytes)
    throw InputError(where + ": the text cannot be converted to " + encoding.Name() +
                     "; give the scale's code page with --encoding");
  // RecordCells reads a text up to its first zero byte, so whatever followed one would be lost.
  if (bytes->find('\0') != std::string::npos) {
    throw InputError(where + ": the text holds a zero byte");
  }
  if (const std::string refused = TextRefusal(*bytes, field.type == FieldType::Text);
      !refused.empty()) {
    throw InputError(where + ": the text " + refused);
  }
  // Measured after conversion, in the scale's bytes, with one byte kept for the closing zero: a
  // field 16 wide takes 15.
  if (bytes->size() > field.width - 1) {
    throw InputError(where + ": the text is " + std::to_string(bytes->size()) +
                     " bytes long; the field holds at most " + std::to_string(field.width - 1));
  }
  // The whole field is cleared, so a short text leaves nothing of a longer default behind it and
  // ends in a zero.
  std::memset(at, 0, field.width);
  std::memcpy(at, bytes->data(), bytes->size());
}

void SetField(const Field &field, const Cell &cell, const std::string &where,
              const TextEncoding &encoding, void *record) {
  auto *at = static_cast<unsigned char *>(record) + field.offset;
  switch (field.type) {
    case FieldType::Integer:
    case FieldType::Year:
      return SetInteger(field, cell, where, at);
    case FieldType::Real:
      return SetReal(cell, where, at);
    case FieldType::Text:
    case FieldType::RawText:
      return SetText(field, cell, where, encoding, at);
  }
}

std::string RealText(double value) {
  char buffer[64];
  // Without a precision, to_chars gives the shortest digits that read back as the same double, so
  // 0.1 stays 0.1.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : "0";
}

}  // namespace

// CSV rows carry a line and JSON rows have 0 there, which gives "a.csv:7" or "a.json: record 3".
std::string PlaceOf(const std::string &file, const Row &row) {
  std::string at = file;
  // Appended piecewise: GCC 12 at -O3 takes ":" + std::string for an
  // overlapping copy (-Wrestrict).
  at += row.line > 0 ? ":" : ": record ";
  at += std::to_string(row.line > 0 ? row.line : row.record);
  return at;
}

void FillRecord(const TableFields &fields, const RowSource &source, const Row &row,
                const TextEncoding &encoding, void *record) {
  // The records filled here are flat, so a nested list has no field to go to.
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

Records RowsToRecords(const TableFields &fields, int (*init)(void *record), const RowSource &source,
                      const TextEncoding &encoding) {
  Records records{fields.RecordSize(), {}};
  for (const Row &row : source.rows) {
    void *record = records.Add();
    // Must come before FillRecord, which leaves fields without a cell as they are; run afterwards
    // it would overwrite the row's values.
    init(record);
    FillRecord(fields, source, row, encoding, record);
  }
  return records;
}

// Keeps the address of fields, which must outlive this object. For a table without a key, Check
// does nothing.
KeyCheck::KeyCheck(const TableFields &fields) : fields_(&fields), key_(fields.Key()) {
  if (key_) keyName_ = key_->name;
}

// The record must already be filled from this row: the row shows whether the key was given, and
// the record holds the value to compare. Rows to be compared with one another must go through the
// same KeyCheck, since it remembers the keys met so far.
void KeyCheck::Check(const RowSource &source, const Row &row, const void *record) {
  if (!key_) return;
  const Cell *cell = nullptr;
  for (const auto &[column, value] : row.cells) {
    if (fields_->Find(column) == key_) cell = &value;
  }
  const std::string at = PlaceOf(source.file, row);
  // Asked of the row because the record cannot tell: a number field that was not given holds its
  // default.
  if (!cell || cell->text.empty()) {
    throw InputError(at + ": column \"" + keyName_ + "\": " + (cell ? "empty" : "missing") +
                     ", but every record needs its " + keyName_ +
                     " (the scale keeps records by it)");
  }
  // Kept small: a file of a million small records keeps a million keys.
  const int place = row.line > 0 ? row.line : row.record;
  const auto *bytes = static_cast<const char *>(record) + key_->offset;
  // 0 stands for not met before, which works because lines and records count from 1.
  int earlier = 0;
  if (key_->IsText()) {
    const auto [at2, added] =
        textKeys_.emplace(std::string(bytes, strnlen(bytes, key_->width)), place);
    // emplace leaves an existing entry alone, so the message names the place where the key was
    // first met.
    if (!added) earlier = at2->second;
  } else {
    int32_t number = 0;
    // The stored value is compared and not its spelling, so 7, 07 and +7 count as one key.
    std::memcpy(&number, bytes, sizeof number);
    const auto [at2, added] = numberKeys_.emplace(number, place);
    if (!added) earlier = at2->second;
  }
  if (earlier != 0) {
    throw InputError(at + ": " + keyName_ + " " + Quoted(*cell) + " is on " +
                     (row.line > 0 ? "line " : "record ") + std::to_string(earlier) +
                     " as well; give each record once");
  }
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
        // A field filled to its full width may have no closing zero, so the search stops at the
        // width.
        const std::string_view bytes(text0, strnlen(text0, field.width));
        std::optional<std::string> text = encoding.FromScale(bytes);
        // The result is checked even when the conversion succeeds, so that no cell holds invalid
        // UTF-8.
        if (!text || !IsValidUtf8(*text)) {
          throw DecodeError("record " + std::to_string(position) + ", field \"" + field.name +
                            "\": the scale's text is not " + encoding.Name() +
                            "; give the scale's code page with --encoding");
        }
        cells.push_back({*text, Cell::Type::Text});
        break;
      }
    }
  }
  return cells;
}

}  // namespace vantrel::common
