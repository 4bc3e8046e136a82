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

namespace {

void ApplyInit(const FieldSpec &f, void *record) {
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

bool IsText(const FieldSpec &f) {
  return f.kind == FieldKind::Text || f.kind == FieldKind::RawText;
}

}  // namespace

void InitRecord(const TableSchema &schema, void *record) {
  std::memset(record, 0, schema.recordSize);
  for (const FieldSpec &f : schema.fields) ApplyInit(f, record);
}

namespace {

// Wraps like the scale's own arithmetic rather than overflowing.
int32_t WireYear(int32_t year) { return static_cast<int32_t>(static_cast<uint32_t>(year) - 2000u); }

// The most bytes a field can take on the line, its TAB included.
std::size_t MaxFieldLength(const FieldSpec &f) {
  switch (f.kind) {
    case FieldKind::Integer:
    case FieldKind::Year:
      return kMaxDecimalLength + 1;
    case FieldKind::Real:
      return kMaxRealLength + 1;
    case FieldKind::Text:
    case FieldKind::RawText:
      return f.width + 1;
  }
  return 0;
}

char *PutField(char *out, const FieldSpec &f, const void *record) {
  switch (f.kind) {
    case FieldKind::Integer:
      out = PutSigned(out, GetInt(record, f.offset));
      break;
    case FieldKind::Year:
      out = PutSigned(out, WireYear(GetInt(record, f.offset)));
      break;
    case FieldKind::Real:
      out = PutReal(out, GetReal(record, f.offset));
      break;
    case FieldKind::Text:
      out = PutEncodedText(out, FieldText(TextAt(record, f.offset), f.width));
      break;
    case FieldKind::RawText: {
      std::string_view text = FieldText(TextAt(record, f.offset), f.width);
      std::memcpy(out, text.data(), text.size());
      out += text.size();
      break;
    }
  }
  *out++ = kTab;
  return out;
}

// Inlined into the line parser, which calls it for every field.
inline void ReadInto(const FieldSpec &f, std::string_view value, void *record) {
  switch (f.kind) {
    case FieldKind::Integer:
      SetInt(record, f.offset, ReadDecimalInline(value, static_cast<int32_t>(f.readDefault)));
      break;
    case FieldKind::Year:
      SetInt(record, f.offset,
             static_cast<int32_t>(static_cast<uint32_t>(ReadDecimal(value, 0)) + 2000u));
      break;
    case FieldKind::Real:
      SetReal(record, f.offset, ReadRealInline(value, f.readDefault));
      break;
    case FieldKind::Text:
    case FieldKind::RawText:
      DecodeText(TextAt(record, f.offset), f.width, value);
      break;
  }
}

}  // namespace

void ReadField(const FieldSpec &f, std::string_view value, void *record) {
  ReadInto(f, value, record);
}

void AppendRecordLine(std::string &line, const TableSchema &schema, const void *record) {
  // Sized once for the longest line the record could give, written through
  // a pointer, then cut to what was written: one resize instead of a
  // capacity check per number and per TAB.
  std::size_t room = schema.code.size() + 1;
  for (const FieldSpec &f : schema.fields) room += MaxFieldLength(f);
  std::size_t start = line.size();
  line.resize(start + room);
  char *out = line.data() + start;
  std::memcpy(out, schema.code.data(), schema.code.size());
  out += schema.code.size();
  *out++ = kTab;
  for (const FieldSpec &f : schema.fields) out = PutField(out, f, record);
  line.resize(static_cast<std::size_t>(out - line.data()));
}

RecordCheck::RecordCheck(const TableSchema &schema) {
  for (const FieldSpec &f : schema.fields) {
    if (f.kind == FieldKind::Real) reals_.push_back(f.offset);
    if (IsText(f)) texts_.push_back({f.offset, f.width, f.kind == FieldKind::Text});
  }
}

bool RecordCheck::Travels(const void *record) const {
  // The reals all at once, without a branch each: records hold few that
  // do not travel.
  bool reals = true;
  for (std::size_t offset : reals_) reals &= RealTravels(GetReal(record, offset));
  if (!reals) return false;
  for (const Text &t : texts_) {
    if (!TextTravels({TextAt(record, t.offset), t.width}, t.encoded)) return false;
  }
  return true;
}

bool RecordTravels(const TableSchema &schema, const void *record) {
  return RecordCheck(schema).Travels(record);
}

std::string BuildRecordLine(const TableSchema &schema, const void *record) {
  std::string line;
  line.reserve(64 + schema.fields.size() * 8);
  AppendRecordLine(line, schema, record);
  return line;
}

void ParseRecordLine(const TableSchema &schema, const std::vector<std::string_view> &fields,
                     void *record) {
  // The Init record, except that a number the line carries is not given its
  // default first only to be overwritten. A text is, since a shorter text
  // read over it leaves the default's tail behind its terminator, and the
  // record's bytes are the same either way.
  std::memset(record, 0, schema.recordSize);
  std::size_t n = std::min(fields.size() - (fields.empty() ? 0 : 1), schema.fields.size());
  for (std::size_t i = 0; i < schema.fields.size(); ++i) {
    const FieldSpec &f = schema.fields[i];
    if (i >= n || IsText(f)) ApplyInit(f, record);
    if (i < n) ReadInto(f, fields[i + 1], record);
  }
}

}  // namespace vantrel
