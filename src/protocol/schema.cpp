#include "protocol/schema.h"

#include <algorithm>
#include <cstring>

#include "protocol/codec.h"

namespace vantrel {

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

int32_t GetInt(const void *record, std::size_t offset) {
  int32_t v;
  std::memcpy(&v, static_cast<const char *>(record) + offset, sizeof v);
  return v;
}
void SetInt(void *record, std::size_t offset, int32_t v) {
  std::memcpy(static_cast<char *>(record) + offset, &v, sizeof v);
}
double GetReal(const void *record, std::size_t offset) {
  double v;
  std::memcpy(&v, static_cast<const char *>(record) + offset, sizeof v);
  return v;
}
void SetReal(void *record, std::size_t offset, double v) {
  std::memcpy(static_cast<char *>(record) + offset, &v, sizeof v);
}
const char *TextAt(const void *record, std::size_t offset) {
  return static_cast<const char *>(record) + offset;
}
char *TextAt(void *record, std::size_t offset) { return static_cast<char *>(record) + offset; }

}  // namespace

const FieldSpec *TableSchema::Find(std::string_view name) const {
  for (const FieldSpec &f : fields) {
    if (SameIgnoringCase(f.name, name)) return &f;
  }
  return nullptr;
}

void InitRecord(const TableSchema &schema, void *record) {
  std::memset(record, 0, schema.recordSize);
  for (const FieldSpec &f : schema.fields) {
    switch (f.kind) {
      case FieldKind::Integer:
      case FieldKind::Year:
        if (f.initValue != 0.0) SetInt(record, f.offset, static_cast<int32_t>(f.initValue));
        break;
      case FieldKind::Real:
        if (f.initValue != 0.0) SetReal(record, f.offset, f.initValue);
        break;
      case FieldKind::Text:
      case FieldKind::RawText:
        if (!f.initText.empty()) DecodeText(TextAt(record, f.offset), f.width, f.initText);
        break;
    }
  }
}

void WriteField(std::string &line, const FieldSpec &f, const void *record) {
  switch (f.kind) {
    case FieldKind::Integer:
      WriteSigned(line, GetInt(record, f.offset));
      break;
    case FieldKind::Year:
      // Wraps like the scale's own arithmetic rather than overflowing.
      WriteSigned(line, static_cast<int32_t>(static_cast<uint32_t>(GetInt(record, f.offset)) - 2000u));
      break;
    case FieldKind::Real:
      WriteReal(line, GetReal(record, f.offset));
      break;
    case FieldKind::Text:
      AppendEncodedText(line, FieldText(TextAt(record, f.offset), f.width));
      break;
    case FieldKind::RawText:
      line.append(FieldText(TextAt(record, f.offset), f.width));
      break;
  }
  line.push_back(kTab);
}

void ReadField(const FieldSpec &f, std::string_view value, void *record) {
  switch (f.kind) {
    case FieldKind::Integer:
      SetInt(record, f.offset, ReadDecimal(value, static_cast<int32_t>(f.readDefault)));
      break;
    case FieldKind::Year:
      SetInt(record, f.offset,
             static_cast<int32_t>(static_cast<uint32_t>(ReadDecimal(value, 0)) + 2000u));
      break;
    case FieldKind::Real:
      SetReal(record, f.offset, ReadReal(value, f.readDefault));
      break;
    case FieldKind::Text:
    case FieldKind::RawText:
      DecodeText(TextAt(record, f.offset), f.width, value);
      break;
  }
}

void AppendRecordLine(std::string &line, const TableSchema &schema, const void *record) {
  line.append(schema.code);
  line.push_back(kTab);
  for (const FieldSpec &f : schema.fields) WriteField(line, f, record);
}

std::string BuildRecordLine(const TableSchema &schema, const void *record) {
  std::string line;
  line.reserve(64 + schema.fields.size() * 8);
  AppendRecordLine(line, schema, record);
  return line;
}

void ParseRecordLine(const TableSchema &schema, const std::vector<std::string_view> &fields,
                     void *record) {
  InitRecord(schema, record);
  std::size_t n = std::min(fields.size() - (fields.empty() ? 0 : 1), schema.fields.size());
  for (std::size_t i = 0; i < n; ++i) ReadField(schema.fields[i], fields[i + 1], record);
}

}  // namespace vantrel
