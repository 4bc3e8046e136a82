// The step language of the batch front-ends: a template "#step#step..." is
// a list of steps, each a command character and its argument.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The two variants of the language. The string mode bounds its texts and
// steps; the command-file interface has no bounds and a few steps of its
// own (its differences are kept where each step is evaluated).
enum class Dialect { StringMode, CommandFile };

struct Step {
  char command = '\0';  // '\0' for an empty step, which does nothing
  std::string argument;
};
using StepList = std::vector<Step>;

// The bounds of a dialect; 0 means unbounded.
struct DialectLimits {
  std::size_t steps = 0;       // steps taken from a template
  std::size_t stepChars = 0;   // characters of one step
  std::size_t pieces = 0;      // pieces of a table step
  std::size_t pieceChars = 0;  // characters of one piece
  std::size_t text = 0;        // the current text
  std::size_t line = 0;        // the rest of the input line, the output line
};
const DialectLimits &LimitsOf(Dialect dialect);

// Cuts text to limit characters (0: no cut).
std::string_view Cut(std::string_view text, std::size_t limit);

// One step from its text: the first character is the command.
Step MakeStep(std::string_view text, Dialect dialect);

// Splits a template that begins with "#". A trailing "#" adds nothing; "##"
// makes an empty step. Further steps beyond the dialect's bound are
// ignored, longer steps cut. Empty when the text does not begin with "#".
StepList SplitTemplate(std::string_view text, Dialect dialect);

// The pieces of a table step's argument, separated by "|", within the
// dialect's bounds.
std::vector<std::string> SplitPieces(std::string_view argument, Dialect dialect);

}  // namespace vantrel
