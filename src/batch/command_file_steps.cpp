#include "batch/command_file_steps.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "batch/template_format.h"
#include "protocol/codec.h"
#include "tables/plu.h"

namespace vantrel {

namespace {

void SetText(TemplateValue &current, std::string text) {
  current.text = std::move(text);
  current.isText = true;
}

// F: the text is read as a number and, unlike the string mode, kept.
void ReadNumberKeepingText(TemplateValue &current) {
  if (!current.isText) return;
  current.number = TextAsNumber(current.text);
  current.isText = false;
}

// * / + -: as in the string mode, but a text read as a number stays, as
// with F; a later "@" on a text field still sees it.
void Arithmetic(char command, std::string_view argument, TemplateValue &current) {
  ReadNumberKeepingText(current);
  double a = TextAsNumber(argument);
  switch (command) {
    case '*':
      current.number *= a;
      break;
    case '/':
      current.number /= a;
      break;
    case '+':
      current.number += a;
      break;
    default:
      current.number -= a;
      break;
  }
}

// D: numbers compare whole, not by their integer parts.
bool Matches(const TemplateValue &current, std::string_view argument) {
  if (current.isText) return current.text == argument;
  return current.number == TextAsNumber(argument);
}

// T: unbounded pieces. An even count makes the last pair the default; an
// odd count leaves a lone key, and the step stops when no pair matched.
bool Table(TemplateValue &current, std::string_view argument) {
  std::vector<std::string_view> pieces = SplitFields(argument, '|');
  if (!current.isText) SetText(current, std::to_string(IntegerPart(current.number)));
  bool lone = pieces.size() % 2 != 0;
  for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) {
    bool fallback = !lone && i + 2 == pieces.size();
    if (fallback || pieces[i] == current.text) {
      SetText(current, std::string(pieces[i + 1]));
      return true;
    }
  }
  return !lone;
}

// P a or a.b: part of a current text. From position a (b characters, or
// to the end when b is 0); for a negative a, the last -a-1 characters go
// and the last b of the rest remain. A start past the end gives an empty
// text, a negative b counts as 0.
void Part(TemplateValue &current, std::string_view argument) {
  if (!current.isText) return;
  std::size_t dot = argument.find('.');
  int64_t a = ReadDecimal(argument.substr(0, dot), 0);
  int64_t b = dot == std::string_view::npos ? 0 : ReadDecimal(argument.substr(dot + 1), 0);
  if (b < 0) b = 0;
  const std::string &text = current.text;
  const auto length = static_cast<int64_t>(text.size());
  std::string result;
  if (a >= 0) {
    if (a < length) {
      int64_t count = b == 0 ? length - a : std::min(b, length - a);
      result = text.substr(static_cast<std::size_t>(a), static_cast<std::size_t>(count));
    }
  } else {
    int64_t k = -a - 1;
    if (k < length) {
      int64_t remain = length - k;
      int64_t keep = std::min(b, remain);
      result = text.substr(static_cast<std::size_t>(remain - keep), static_cast<std::size_t>(keep));
    }
  }
  SetText(current, std::move(result));
}

// @: text fields take the current text (also one kept by F); the others
// take the current value, a text being read as a number first, which then
// stays the current value.
void SetField(TemplateValue &current, std::string_view name, const FieldSetter &setField) {
  CommandFileField kind = CommandFileFieldKind(name);
  if (kind == CommandFileField::None) return;
  if (kind == CommandFileField::Text) {
    TemplateValue text;
    text.isText = true;
    text.text = current.text;
    setField(name, text);
    return;
  }
  ReadNumberKeepingText(current);
  setField(name, current);
}

}  // namespace

CommandFileField CommandFileFieldKind(std::string_view name) {
  if (name == "TaxType" || name == "TaxRate") return CommandFileField::None;
  for (const FieldSpec &field : PluSchema().fields) {
    if (field.name != name) continue;
    return field.kind == FieldKind::Text || field.kind == FieldKind::RawText
               ? CommandFileField::Text
               : CommandFileField::Number;
  }
  return CommandFileField::None;
}

std::optional<bool> CommandFileStepToScale(char command, std::string_view argument,
                                           TemplateValue &current, const FieldSetter &setField) {
  switch (command) {
    case 's':
    case 't':
      return true;  // capital only in this dialect
    case 'F':
    case 'f':
      ReadNumberKeepingText(current);
      return true;
    case '*':
    case '/':
    case '+':
    case '-':
      Arithmetic(command, argument, current);
      return true;
    case 'D':
      return Matches(current, argument);
    case 'T':
      return Table(current, argument);
    case 'P':
    case 'p':
      Part(current, argument);
      return true;
    case '@':
      SetField(current, argument, setField);
      return true;
    default:
      return std::nullopt;
  }
}

}  // namespace vantrel
