#include "batch/template_engine.h"

#include <algorithm>

#include "batch/command_file_steps.h"
#include "batch/template_format.h"
#include "protocol/codec.h"

namespace vantrel {

TemplateEngine::TemplateEngine(Dialect dialect, TemplateRecord &record)
    : dialect_(dialect), limits_(LimitsOf(dialect)), record_(record) {}

void TemplateEngine::Reset(int32_t row) {
  current_ = TemplateValue{};
  rest_.clear();
  output_.clear();
  row_ = row;
}

bool TemplateEngine::ToScale(const StepList &steps, std::string_view line, int32_t row) {
  Reset(row);
  rest_.assign(Cut(line, limits_.line));
  for (const Step &step : steps) {
    if (!StepToScale(step)) return false;
  }
  return true;
}

bool TemplateEngine::FromScale(const StepList &steps, int32_t row, std::string &output) {
  Reset(row);
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    if (!StepFromScale(*it)) return false;
  }
  output = output_;
  return true;
}

bool TemplateEngine::StepToScale(const Step &step) {
  const std::string &arg = step.argument;
  // The command-file dialect's own rules come first; its other steps are
  // the common ones below.
  if (dialect_ == Dialect::CommandFile) {
    auto setField = [this](std::string_view name, const TemplateValue &value) {
      record_.SetField(name, value);
    };
    auto answer = CommandFileStepToScale(step.command, arg, current_, setField);
    if (answer) return *answer;
  }
  switch (step.command) {
    case 'S':
    case 's':
      TakeSeparated(arg);
      return true;
    case 'L':
    case 'l':
      TakeWidth(ReadDecimal(arg, 0));
      return true;
    case 'F':
    case 'f':
      SetNumber(NumberForArithmetic());
      return true;
    case 'C':
    case 'c':
      SetText(arg);
      return true;
    case 'D':
      return Matches(arg);
    case 'T':
    case 't':
      return Table(arg);
    case '*':
      SetNumber(NumberForArithmetic() * TextAsNumber(arg));
      return true;
    case '/':
      SetNumber(NumberForArithmetic() / TextAsNumber(arg));
      return true;
    case '+':
      SetNumber(NumberForArithmetic() + TextAsNumber(arg));
      return true;
    case '-':
      SetNumber(NumberForArithmetic() - TextAsNumber(arg));
      return true;
    case '@':
      record_.SetField(arg, current_);
      return true;
    case 'Z':
    case 'z':
      return Row(step, '}', '{');
    default:
      return true;
  }
}

bool TemplateEngine::StepFromScale(const Step &step) {
  const std::string &arg = step.argument;
  switch (step.command) {
    case 'S':
    case 's': {
      if (!current_.isText) SetText(FormatFixed(current_.number));
      std::string piece = current_.text;
      piece.push_back(arg.empty() ? kTab : arg[0]);
      Prepend(piece);
      return true;
    }
    case 'L':
    case 'l':
      PutWidth(step);
      return true;
    case 'F':
    case 'f':
      if (!current_.isText) SetText(FormatFixed(current_.number, arg));
      return true;
    case 'C':
      return Matches(arg);
    case 'D':
    case 'd':
      SetText(arg);
      return true;
    case 'T':
    case 't':
      return Table(arg);
    // The inverse arithmetic acts on the number as it stands.
    case '*':
      current_.number /= TextAsNumber(arg);
      return true;
    case '/':
      current_.number *= TextAsNumber(arg);
      return true;
    case '+':
      current_.number -= TextAsNumber(arg);
      return true;
    case '-':
      current_.number += TextAsNumber(arg);
      return true;
    case '@':
      current_ = record_.GetField(arg);
      if (current_.isText) SetText(current_.text);
      return true;
    case 'Z':
    case 'z':
      return Row(step, '{', '}');
    default:
      return true;
  }
}

void TemplateEngine::SetText(std::string_view text) {
  std::string cut(Cut(text, limits_.text));
  current_.text.swap(cut);
  current_.isText = true;
}

void TemplateEngine::SetNumber(double x) {
  current_.number = x;
  current_.isText = false;
}

// A current text is read as a number first; the text goes with it.
double TemplateEngine::NumberForArithmetic() {
  if (!current_.isText) return current_.number;
  double x = TextAsNumber(current_.text);
  current_.text.clear();
  return x;
}

void TemplateEngine::TakeSeparated(std::string_view argument) {
  char sep = argument.empty() ? kTab : argument[0];
  std::size_t p = rest_.find(sep);
  if (p == std::string::npos) {
    SetText(rest_);
    rest_.clear();
    return;
  }
  SetText(std::string_view(rest_).substr(0, p));
  rest_.erase(0, p + 1);
}

void TemplateEngine::TakeWidth(int32_t n) {
  if (n > 0 && static_cast<std::size_t>(n) < rest_.size()) {
    SetText(std::string_view(rest_).substr(0, static_cast<std::size_t>(n)));
    rest_.erase(0, static_cast<std::size_t>(n));
    return;
  }
  SetText(rest_);
  rest_.clear();
}

// A number is zero-filled to the width, a text blank-filled in front; the
// capital step also shortens a longer text, keeping its last characters so
// that the cut sits on the same side as the filling.
//
// The width is capped before any filling: the text is cut to its limit
// afterwards anyway, and a width of two thousand million must not cost as
// many bytes first. The cap keeps every byte the cut would keep.
std::size_t TemplateEngine::WidthCap(std::size_t textSize) const {
  return limits_.text != 0 ? limits_.text + textSize : std::max(kMaxTextWidth, textSize);
}

void TemplateEngine::PutWidth(const Step &step) {
  int32_t n = ReadDecimal(step.argument, 0);
  if (!current_.isText) {
    SetText(FormatInteger(IntegerPart(current_.number), n));
  } else if (n > 0) {
    std::size_t width = std::min(static_cast<std::size_t>(n), WidthCap(current_.text.size()));
    std::string text = current_.text;
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    if (step.command == 'L' && text.size() > width) text.erase(0, text.size() - width);
    SetText(text);
  }
  Prepend(current_.text);
}

void TemplateEngine::Prepend(std::string_view text) {
  if (limits_.line != 0 && output_.size() + text.size() > limits_.line) return;
  output_.insert(0, text);
}

bool TemplateEngine::Matches(std::string_view argument) const {
  if (!current_.isText) return ReadDecimal(argument, 0) == IntegerPart(current_.number);
  return current_.text == argument;
}

// Key, value, key, value ...: the first key equal to the current text
// gives its value; the last pair's value is the default.
bool TemplateEngine::Table(std::string_view argument) {
  std::vector<std::string> pieces = SplitPieces(argument, dialect_);
  if (pieces.size() % 2 != 0) return false;
  if (!current_.isText) SetText(std::to_string(IntegerPart(current_.number)));
  for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) {
    bool last = i + 2 == pieces.size();
    if (last || pieces[i] == current_.text) {
      SetText(pieces[i + 1]);
      break;
    }
  }
  return true;
}

// give is the side whose row words set the current value; check the side
// whose words (capital Z only) compare it with the row.
bool TemplateEngine::Row(const Step &step, char give, char check) {
  std::string_view arg = step.argument;
  if (arg.empty()) return true;
  std::string_view word = arg.substr(1);
  if (word != "RowNo" && word != "RowCount") return true;
  int32_t wanted = word == "RowNo" ? row_ + 1 : row_;
  if (arg[0] == give) {
    SetNumber(wanted);
    return true;
  }
  if (arg[0] != check || step.command != 'Z') return true;
  double x = current_.isText ? TextAsNumber(current_.text) : current_.number;
  return IntegerPart(x) == wanted;
}

}  // namespace vantrel
