#include "tables/custom.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_read.h"
#include "protocol/codec.h"
#include "protocol/line_reader.h"

namespace vantrel {

namespace {

// Field names for the schema's name lookup ("Text2", "Int39"), made once so
// that the schema's views into them stay valid across reloads.
struct SlotNames {
  std::array<std::string, kCustomSlots> text, integer, decimal;
  SlotNames() {
    for (int i = 0; i < kCustomSlots; ++i) {
      text[i] = "Text" + std::to_string(i);
      integer[i] = "Int" + std::to_string(i);
      decimal[i] = "Dec" + std::to_string(i);
    }
  }
};
const SlotNames &Names() {
  static const SlotNames names;
  return names;
}

bool SlotField(std::string_view kind, std::size_t slot, FieldSpec &out) {
  constexpr std::size_t kText = sizeof(CustomRecord::Text[0]);
  const SlotNames &names = Names();
  if (kind == "ID") {
    // The slot of an ID line is read and ignored: there is only one Id.
    out = IntField("Id", offsetof(CustomRecord, Id));
  } else if (kind == "TEXT") {
    out = TextField(names.text[slot], offsetof(CustomRecord, Text) + slot * kText, kText);
  } else if (kind == "INT") {
    out = IntField(names.integer[slot], offsetof(CustomRecord, Int) + slot * sizeof(int32_t));
  } else if (kind == "DEC") {
    out = RealField(names.decimal[slot], offsetof(CustomRecord, Dec) + slot * sizeof(double));
  } else {
    return false;
  }
  return true;
}

// The one definition of the process, replaced in place by each load so that
// the table's reference to it stays valid.
TableSchema &TheCustomSchema() {
  static TableSchema schema{"", sizeof(CustomRecord), {}};
  return schema;
}

}  // namespace

bool ReadCustomDefinition(std::string_view text, TableSchema &schema) {
  std::optional<std::string> code;
  std::vector<FieldSpec> fields;
  std::vector<std::string_view> parts;
  // Lines may end in LF or CR LF.
  ForEachStreamLine(text, [&](std::string_view line) {
    if (!code) {
      code.emplace(line);
      return;
    }
    SplitFields(line, kTab, parts);
    if (parts.empty()) return;
    int32_t slot = parts.size() > 1 ? ReadDecimal(parts[1], 0) : 0;
    slot = std::clamp<int32_t>(slot, 0, kCustomSlots - 1);
    FieldSpec field;
    if (SlotField(parts[0], static_cast<std::size_t>(slot), field)) fields.push_back(field);
  });
  if (!code) return false;
  schema.code = std::move(*code);
  schema.fields = std::move(fields);
  return true;
}

const TableSchema &CustomSchema() { return TheCustomSchema(); }

const FlatTable &CustomTable() { return FlatTableOf<CustomSchema>(); }

int LoadCustom(const char *path) {
  std::string text;
  // A read error part way is not the end of the file: the old table stays.
  if (!path || !platform::ReadFileWhole(path, text)) return 0;
  if (!ReadCustomDefinition(text, TheCustomSchema())) return 0;
  CustomTable().staging.SchemaChanged();
  return 1;
}

}  // namespace vantrel
