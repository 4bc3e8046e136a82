/*
 * Turns the store's values into the parallel arrays libpq sends, and result columns back into
 * values. Results are read as text and parsed by the column's type number, while byte strings go
 * out as binary parameters. PgOutcome collects a whole result through PgRow, which also serves
 * callers that read row by row.
 */
#include "postgres_values.h"

#include <libpq-fe.h>

#include <charconv>
#include <cstdlib>

namespace vantrel::fleet {
namespace {

// The type numbers of the server's catalogue that the store's columns have.
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26;

DbValue Column(PGresult *result, int row, int column) {
  // Tested first because PQgetvalue gives an empty string for a null.
  if (PQgetisnull(result, row, column)) return {};
  const char *text = PQgetvalue(result, row, column);
  const auto length = static_cast<std::size_t>(PQgetlength(result, row, column));
  switch (PQftype(result, column)) {
    case kInt8:
    case kInt4:
    case kInt2:
    case kOid: {
      int64_t value = 0;
      std::from_chars(text, text + length, value);
      return DbValue(value);
    }
    case kBool:
      return DbValue(text[0] == 't');
    case kBytea: {
      std::size_t size = 0;
      // In text form bytea arrives escaped, such as \x00ff for two bytes. The decoded buffer is
      // libpq's and goes back through PQfreemem.
      unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &size);
      if (!bytes) throw DbError("out of memory reading a record");
      DbValue value = DbValue::Bytes(std::string(reinterpret_cast<const char *>(bytes), size));
      PQfreemem(bytes);
      return value;
    }
    default:
      return DbValue(std::string(text, length));
  }
}

}  // namespace

PgParamArrays::PgParamArrays(const DbParams &params) {
  // values_ keeps pointers into these strings, so the vector must not reallocate while it fills.
  // Text and bytes are borrowed from params, which must outlive the call that sends them.
  numbers_.reserve(params.size());
  for (const DbValue &v : params) {
    const char *value = nullptr;
    int length = 0, format = 0;
    unsigned type = 0;  // the server's own choice from the context
    switch (v.GetKind()) {
      case DbValue::Kind::Null:
        break;
      case DbValue::Kind::Integer:
        value = numbers_.emplace_back(std::to_string(v.Int())).c_str();
        break;
      case DbValue::Kind::Text:
        value = v.Text().c_str();
        break;
      case DbValue::Kind::Bytes:
        // As the bytes are: no escaping, no text conversion on the way.
        value = v.Text().data();
        length = static_cast<int>(v.Text().size());
        format = 1;
        type = kBytea;
        break;
    }
    values_.push_back(value);
    lengths_.push_back(length);
    formats_.push_back(format);
    types_.push_back(type);
  }
}

DbRow PgRow(PGresult *result, int row) {
  const int columns = PQnfields(result);
  DbRow values(static_cast<std::size_t>(columns));
  for (int c = 0; c < columns; ++c) values[static_cast<std::size_t>(c)] = Column(result, row, c);
  return values;
}

DbOutcome PgOutcome(PGresult *result) {
  DbOutcome outcome;
  const char *changed = PQcmdTuples(result);
  // The count is empty for commands such as BEGIN, and changed then keeps its default; after an
  // update of three rows it is "3".
  if (changed && *changed) outcome.changed = std::atoll(changed);
  const int rows = PQntuples(result);
  outcome.rows.reserve(static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) outcome.rows.push_back(PgRow(result, r));
  return outcome;
}

}  // namespace vantrel::fleet
