/*
 * Makes a stored record differ from the one sent, in a single field. ParseFieldCorruption checks
 * the option against the table schemas and notes the field's position and whether it is text, so
 * CorruptLine can later work on the split line without any schema.
 */
#include "corrupt_field.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "protocol/codec.h"
#include "protocol/schema.h"
#include "tables/barcode.h"
#include "tables/keyed_tables.h"
#include "tables/plu.h"
#include "tables/print_format.h"
#include "tables/tc1.h"
#include "tables/ts1.h"

namespace vantrel::sim {
namespace {

const TableSchema *SchemaOf(std::string_view code) {
  for (const TableSchema *schema :
       {&BarcodeSchema(), &PluSchema(), &ClassSchema(), &DeptSchema(), &UnitSchema(), &ScpSchema(),
        &Tr1Schema(), &Tc1Schema(), &Ts1Schema(), &PrintFormatSchema()}) {
    if (schema->code == code) return schema;
  }
  return nullptr;
}

// Never past the 32-bit range, which the host would read as its default.
int32_t Other(int32_t value) {
  // The largest value, 2147483647, goes down to 2147483646; every other goes up by one.
  return value == std::numeric_limits<int32_t>::max() ? value - 1 : value + 1;
}

std::string OtherNumber(std::string_view field) {
  std::string out;
  // Only the part before the first comma changes: "1250,2" becomes "1251,2".
  std::size_t comma = field.find(',');
  WriteSigned(out, Other(ReadDecimal(field.substr(0, comma), 0)));
  if (comma != std::string_view::npos) out.append(field.substr(comma));
  return out;
}

std::string OtherText(std::string_view field) {
  if (field.empty()) return "?";
  std::string out(field);
  // The length stays the same: "Apple" becomes "?pple", and a text that already starts with "?"
  // gets "!" instead.
  out[0] = out[0] == '?' ? '!' : '?';
  return out;
}

}  // namespace

bool ParseFieldCorruption(std::string_view text, FieldCorruption &out) {
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  const TableSchema *schema = SchemaOf(text.substr(0, colon));
  if (!schema) return false;
  const FieldSpec *field = schema->Find(text.substr(colon + 1));
  if (!field) return false;
  // Written only after every check has passed, so a rejected text leaves out untouched.
  out.table = schema->code;
  out.field = field->name;
  // The index within the schema plus one, because the table code takes position 0 on the line. The
  // subtraction needs field to point into schema->fields.
  out.position = static_cast<std::size_t>(field - schema->fields.data()) + 1;
  out.text = field->kind == FieldKind::Text || field->kind == FieldKind::RawText;
  return true;
}

std::string CorruptLine(std::string_view line, const FieldCorruption &corruption) {
  std::vector<std::string_view> fields = SplitFields(line, kTab);
  if (corruption.position >= fields.size()) return std::string(line);
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i != corruption.position) {
      out.append(fields[i]);
    } else {
      out.append(corruption.text ? OtherText(fields[i]) : OtherNumber(fields[i]));
    }
    out.push_back(kTab);
  }
  return out;
}

}  // namespace vantrel::sim
