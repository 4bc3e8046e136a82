#include "tables/field_catalog.h"

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tables/barcode.h"
#include "tables/custom.h"
#include "tables/flat_tables.h"
#include "tables/keyed_tables.h"
#include "tables/plu.h"
#include "tables/print_format.h"
#include "tables/report.h"
#include "tables/tc1.h"
#include "tables/ts1.h"

namespace vantrel {

namespace {

int TypeOf(FieldKind kind) {
  switch (kind) {
    case FieldKind::Integer:
      return VANTREL_FIELD_INTEGER;
    case FieldKind::Real:
      return VANTREL_FIELD_REAL;
    case FieldKind::Text:
      return VANTREL_FIELD_TEXT;
    case FieldKind::RawText:
      return VANTREL_FIELD_RAW_TEXT;
    case FieldKind::Year:
      return VANTREL_FIELD_YEAR;
  }
  return VANTREL_FIELD_INTEGER;
}

int WidthOf(const FieldSpec &field) {
  switch (field.kind) {
    case FieldKind::Real:
      return sizeof(double);
    case FieldKind::Text:
    case FieldKind::RawText:
      return static_cast<int>(field.width);
    case FieldKind::Integer:
    case FieldKind::Year:
      break;
  }
  return sizeof(int32_t);
}

// One table's description, owning the names its entries point at.
class Described {
 public:
  Described() = default;
  Described(const Described &) = delete;
  Described &operator=(const Described &) = delete;

  void Add(const TableSchema &schema, std::string_view key, int flags = 0) {
    int position = 0;
    for (const FieldSpec &spec : schema.fields) {
      names_.emplace_back(spec.name);
      VantrelField field{};
      field.name = names_.back().c_str();
      field.type = TypeOf(spec.kind);
      field.width = WidthOf(spec);
      field.offset = static_cast<int>(spec.offset);
      field.position = ++position;
      field.flags = flags | (spec.name == key ? VANTREL_FIELD_KEY : 0);
      fields_.push_back(field);
    }
  }
  FieldList List() const { return {fields_.data(), static_cast<int>(fields_.size())}; }

 private:
  std::deque<std::string> names_;  // stable addresses as it grows
  std::vector<VantrelField> fields_;
};

// On the heap from the start: the entries point into the names.
std::unique_ptr<Described> Of(const TableSchema &schema, std::string_view key) {
  auto d = std::make_unique<Described>();
  d->Add(schema, key);
  return d;
}

std::unique_ptr<Described> Reports() {
  // Many details share their report's number, so no field keys a record.
  auto d = std::make_unique<Described>();
  d->Add(ReportHeaderSchema(), {});
  d->Add(ReportDetailSchema(), {}, VANTREL_FIELD_DETAIL);
  return d;
}

struct Entry {
  std::string_view name;
  std::unique_ptr<Described> (*make)();
};

// Scales replace a record by its first field, except TS1 records, which
// carry their number last.
const Entry kEntries[] = {
    {"barcode", [] { return Of(BarcodeSchema(), "Number"); }},
    {"plu", [] { return Of(PluSchema(), "Number"); }},
    {"class", [] { return Of(ClassSchema(), "Number"); }},
    {"dept", [] { return Of(DeptSchema(), "Number"); }},
    {"unit", [] { return Of(UnitSchema(), "Number"); }},
    {"scp", [] { return Of(ScpSchema(), "Value1"); }},
    {"tr1", [] { return Of(Tr1Schema(), "Number"); }},
    {"tc1", [] { return Of(Tc1Schema(), "Number"); }},
    {"ts1", [] { return Of(Ts1Schema(), "RecordNumber"); }},
    {"report", Reports},
    {"printformat", [] { return Of(PrintFormatSchema(), "Number"); }},
    {"printformatitem", [] { return Of(PrintFormatItemSchema(), {}); }},
};

// What the custom description was built from, to see whether a load has
// changed it since.
std::string Signature(const TableSchema &schema) {
  std::string s = schema.code;
  for (const FieldSpec &f : schema.fields) {
    s += '\t';
    s.append(f.name);
    s += ':' + std::to_string(f.offset);
  }
  return s;
}

FieldList CustomFields() {
  static std::mutex lock;
  static std::unique_ptr<Described> described;
  static std::string built;
  std::lock_guard<std::mutex> hold(lock);
  const TableSchema &schema = CustomSchema();
  const std::string now = Signature(schema);
  if (!described || now != built) {
    // A definition's first field is what the scale keys the records by.
    const std::string_view key = schema.fields.empty() ? std::string_view{} : schema.fields[0].name;
    described = Of(schema, key);
    built = now;
  }
  return described->List();
}

}  // namespace

FieldList FieldsOfTable(std::string_view name) {
  const std::string wanted = CanonicalTableName(name);
  if (wanted == "custom") return CustomFields();
  for (const Entry &entry : kEntries) {
    if (entry.name != wanted) continue;
    // Built once per table; a function-local static per entry would need
    // one function each, so the built descriptions sit in one array.
    static std::mutex lock;
    static std::unique_ptr<Described> built[std::size(kEntries)];
    std::lock_guard<std::mutex> hold(lock);
    auto &slot = built[&entry - kEntries];
    if (!slot) slot = entry.make();
    return slot->List();
  }
  return {};
}

}  // namespace vantrel
