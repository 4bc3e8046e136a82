#include "tables/plu_fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "protocol/codec.h"
#include "tables/plu.h"

namespace vantrel {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

double NumberOf(const TemplateValue &value) {
  return value.isText ? TextAsNumber(value.text) : value.number;
}

// A number given for a text field goes in the form the template's own
// number-to-text steps use by default ("%f"), always with a "." point.
std::string TextOf(const TemplateValue &value) {
  if (value.isText) return value.text;
  char buf[512];
  auto result = std::to_chars(buf, buf + sizeof buf, value.number, std::chars_format::fixed, 6);
  if (result.ec != std::errc()) return {};
  return std::string(buf, result.ptr);
}

void CopyCut(char *dest, std::size_t width, std::string_view text) {
  std::size_t n = std::min(text.size(), width - 1);
  std::memcpy(dest, text.data(), n);
  dest[n] = '\0';
}

bool IsTaxField(const FieldSpec &field) {
  return field.offset == offsetof(PluRecord, TaxType) ||
         field.offset == offsetof(PluRecord, TaxRate);
}

char *FieldAt(PluRecord &record, const FieldSpec &field) {
  return reinterpret_cast<char *>(&record) + field.offset;
}
const char *FieldAt(const PluRecord &record, const FieldSpec &field) {
  return reinterpret_cast<const char *>(&record) + field.offset;
}

}  // namespace

double TextAsNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Only plain decimal forms count: no hex, no "inf" or "nan", whatever the
  // locale says the decimal point is.
  bool digitAhead =
      i < text.size() &&
      (IsDigit(text[i]) || (text[i] == '.' && i + 1 < text.size() && IsDigit(text[i + 1])));
  if (!digitAhead) return 0.0;
  double value = 0.0;
  const char *begin = text.data() + i;
  auto result =
      std::from_chars(begin, text.data() + text.size(), value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // Template texts are short, so only the exponent can be out of range: a
    // negative one underflows to zero, a positive one overflows to infinity.
    std::string_view parsed(begin, static_cast<std::size_t>(result.ptr - begin));
    std::size_t e = parsed.find_first_of("eE");
    bool tiny = e != std::string_view::npos && e + 1 < parsed.size() && parsed[e + 1] == '-';
    value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  }
  return negative ? -value : value;
}

void SetPluField(PluRecord &record, std::string_view name, const TemplateValue &value,
                 TaxFields tax) {
  const FieldSpec *field = PluSchema().Find(name);
  if (!field) return;
  switch (field->kind) {
    case FieldKind::Integer:
    case FieldKind::Year: {
      if (tax == TaxFields::Ignore && IsTaxField(*field)) return;
      // Truncated as a template's integer part is, so 19.99 * 100 stores
      // 1999 and not 1998.
      int32_t v = DecimalIntegerPart(NumberOf(value));
      std::memcpy(FieldAt(record, *field), &v, sizeof v);
      return;
    }
    case FieldKind::Real: {
      double v = NumberOf(value);
      std::memcpy(FieldAt(record, *field), &v, sizeof v);
      return;
    }
    case FieldKind::Text:
    case FieldKind::RawText:
      CopyCut(FieldAt(record, *field), field->width, TextOf(value));
      return;
  }
}

TemplateValue GetPluField(const PluRecord &record, std::string_view name) {
  TemplateValue out;
  const FieldSpec *field = PluSchema().Find(name);
  if (!field) return out;
  switch (field->kind) {
    case FieldKind::Integer:
    case FieldKind::Year: {
      int32_t v;
      std::memcpy(&v, FieldAt(record, *field), sizeof v);
      out.number = v;
      break;
    }
    case FieldKind::Real:
      std::memcpy(&out.number, FieldAt(record, *field), sizeof out.number);
      break;
    case FieldKind::Text:
    case FieldKind::RawText:
      out.isText = true;
      out.text = std::string(FieldText(FieldAt(record, *field), field->width));
      break;
  }
  return out;
}

}  // namespace vantrel
