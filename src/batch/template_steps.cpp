/*
 * Cuts a template into steps and a table argument into pieces, applying the dialect's bounds on
 * the way; a bound of 0 switches its check off.
 */
#include "batch/template_steps.h"

#include "protocol/codec.h"

namespace vantrel {

const DialectLimits &LimitsOf(Dialect dialect) {
  static const DialectLimits stringMode{100, 63, 10, 63, 127, 2047};
  static const DialectLimits commandFile{};
  return dialect == Dialect::StringMode ? stringMode : commandFile;
}

std::string_view Cut(std::string_view text, std::size_t limit) {
  return limit != 0 && text.size() > limit ? text.substr(0, limit) : text;
}

Step MakeStep(std::string_view text, Dialect dialect) {
  // The cut comes before the command is split off, so the bound includes it: in string mode 63
  // characters leave at most 62 for the argument.
  text = Cut(text, LimitsOf(dialect).stepChars);
  Step step;
  if (text.empty()) return step;
  step.command = text[0];
  step.argument.assign(text.substr(1));
  return step;
}

StepList SplitTemplate(std::string_view text, Dialect dialect) {
  StepList steps;
  if (!text.starts_with('#')) return steps;
  std::size_t limit = LimitsOf(dialect).steps;
  for (std::string_view part : SplitFields(text.substr(1), '#')) {
    // Empty steps use up the bound too, since they are pushed like the others.
    if (limit != 0 && steps.size() >= limit) break;
    steps.push_back(MakeStep(part, dialect));
  }
  return steps;
}

std::vector<std::string> SplitPieces(std::string_view argument, Dialect dialect) {
  const DialectLimits &limits = LimitsOf(dialect);
  std::vector<std::string> pieces;
  for (std::string_view part : SplitFields(argument, '|')) {
    if (limits.pieces != 0 && pieces.size() >= limits.pieces) break;
    pieces.emplace_back(Cut(part, limits.pieceChars));
  }
  return pieces;
}

}  // namespace vantrel
