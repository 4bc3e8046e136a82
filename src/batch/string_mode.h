// The string mode: plain text files of items become PLU record lines by a
// template taken from the interface strings, and a scale's PLU records
// become text lines by the same template run backwards.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "batch/template_steps.h"
#include "protocol/record_list.h"

namespace vantrel {

// The results of the string-mode exports.
enum StringModeResult : int {
  kStringOk = 1,
  kNoTemplate = -1,
  kTemplateUnusable = -2,
  kInputUnreadable = -3,
  kNoConnection = -4,
  // A line converted into a record that the wire cannot carry (a text
  // holding TAB, CR or LF, a real beyond what the real writer carries):
  // the file is refused whole and nothing is sent.
  kRecordNotCarried = -5,
  kNoConnectionFromScale = -6,
  kOutputUncreatable = -7,
  kListUnreadable = -8,
};

inline constexpr std::size_t kInputLineChars = 2047;
inline constexpr std::size_t kListLineChars = 127;

// The process-wide collected text: "DWL\tPLU\t", the record lines of every
// conversion since it was last emptied, "END\tPLU\t" after each. Only the
// exports name it; what they call takes it as an argument.
std::string &TheStringModeText();

// The text after "FILE_PLU" of the first interface string, up to the
// interface string count, that begins with it. False when none does.
bool FindStringModeTemplate(std::string &templateText);
// kStringOk with the steps, kNoTemplate or kTemplateUnusable.
int LoadStringModeSteps(StepList &steps);

// Converts lines towards the scale and appends the block to out: empty
// lines and lines beginning with "#" are skipped, a line a step stops is
// dropped without using up a row number. False, with out as it was, at the
// first record the wire cannot carry (RecordTravels).
bool ConvertLines(const StepList &steps, const std::vector<std::string> &lines, std::string &out);
// Template, then the file: kStringOk, kNoTemplate, kTemplateUnusable,
// kInputUnreadable or kRecordNotCarried. Appends to out only on kStringOk.
int ConvertFile(const char *path, std::string &out);

// Writes one line per PLU record of the list, each ended by CR LF; records
// a step stops are left out.
void WriteRecordLines(const StepList &steps, const RecordList &records, std::ostream &out);

}  // namespace vantrel
