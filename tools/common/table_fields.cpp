/*
 * Builds the description of a table that the record code works from. FieldsOf brings the name to
 * one spelling, asks the library for the fields and takes the record size from a list kept here;
 * both must know the table. The names are copied, so the result does not depend on the library's
 * array. Find and Key return pointers into the object's own vector, which hold only as long as
 * that object does.
 */
#include "table_fields.h"

#include <cctype>

#include "errors.h"
#include "vantrel/vantrel.h"

namespace vantrel::common {

namespace {

// Folds case only. The casts matter because std::tolower is undefined for negative values, which
// bytes above 0x7F can be as plain char.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

FieldType TypeOf(int type) {
  switch (type) {
    case VANTREL_FIELD_REAL:
      return FieldType::Real;
    case VANTREL_FIELD_TEXT:
      return FieldType::Text;
    case VANTREL_FIELD_RAW_TEXT:
      return FieldType::RawText;
    case VANTREL_FIELD_YEAR:
      return FieldType::Year;
    default:
      // A type code without a case above ends up here, so a new type in the library needs its own
      // case, or its values are handled as integers.
      return FieldType::Integer;
  }
}

// "Print-Format_Item" becomes "printformatitem", the spelling the list in RecordSizeOf uses.
std::string Canonical(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '_' || c == '-') continue;
    out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return out;
}

std::size_t RecordSizeOf(const std::string &table) {
  // A table needs an entry here as well as a description in the library: without one the size is 0
  // and FieldsOf refuses the name.
  const struct {
    const char *name;
    std::size_t size;
  } sizes[] = {
      {"barcode", sizeof(BarcodeRecord)},
      {"plu", sizeof(PluRecord)},
      {"class", sizeof(ClassRecord)},
      {"dept", sizeof(DeptRecord)},
      {"unit", sizeof(UnitRecord)},
      {"scp", sizeof(ScpRecord)},
      {"tr1", sizeof(Tr1Record)},
      {"tc1", sizeof(Tc1Record)},
      {"ts1", sizeof(Ts1Record)},
      {"custom", sizeof(CustomRecord)},
      {"report", sizeof(ReportRecord)},
      {"printformat", sizeof(PrintFormatRecord)},
      {"printformatitem", sizeof(PrintFormatItemRecord)},
  };
  for (const auto &s : sizes) {
    if (table == s.name) return s.size;
  }
  return 0;
}

}  // namespace

TableFields::TableFields(std::string table, std::size_t recordSize, std::vector<Field> fields)
    : table_(std::move(table)), recordSize_(recordSize), fields_(std::move(fields)) {}

const Field *TableFields::Find(std::string_view name) const {
  for (const Field &f : fields_) {
    if (SameName(f.name, name)) return &f;
  }
  return nullptr;
}

const Field *TableFields::Key() const {
  for (const Field &f : fields_) {
    if (f.key) return &f;
  }
  return nullptr;
}

std::vector<std::string> TableFields::ColumnNames() const {
  std::vector<std::string> names;
  names.reserve(fields_.size());
  for (const Field &f : fields_) names.push_back(f.name);
  return names;
}

TableFields FieldsOf(std::string_view table) {
  const std::string name = Canonical(table);
  const VantrelField *described = nullptr;
  const int count = Vantrel_GetFields(name.c_str(), &described);
  const std::size_t size = RecordSizeOf(name);
  // Must come before the reserve below, where a negative count cast to size_t would become a huge
  // number. The message quotes the name as the caller gave it, not the reduced form.
  if (count < 0 || size == 0) {
    throw InputError("unknown table \"" + std::string(table) + "\"");
  }
  std::vector<Field> fields;
  fields.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const VantrelField &d = described[i];
    Field f;
    f.name = d.name;
    f.type = TypeOf(d.type);
    f.width = static_cast<std::size_t>(d.width);
    f.offset = static_cast<std::size_t>(d.offset);
    f.position = d.position;
    f.key = (d.flags & VANTREL_FIELD_KEY) != 0;
    f.detail = (d.flags & VANTREL_FIELD_DETAIL) != 0;
    fields.push_back(std::move(f));
  }
  return TableFields(name, size, std::move(fields));
}

}  // namespace vantrel::common
