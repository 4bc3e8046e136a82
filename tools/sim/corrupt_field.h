// --corrupt-field TABLE:Field: a scale that stores one field of a record
// other than it was sent, so that a host's read-back check has something
// to find.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel::sim {

struct FieldCorruption {
  std::string table;         // the table code; empty: no corruption
  std::string field;         // the field's name as the library spells it
  std::size_t position = 0;  // of the field on a record line, the code being 0
  bool text = false;

  bool Applies(std::string_view code) const { return !table.empty() && code == table; }
};

// TABLE:Field for a table the library has a record for (BAR, PLU, CLS,
// DEP, UNT, SCP, TR1, TC1, TS1, LAB) and one of its fields, named without
// regard to case. False for anything else.
bool ParseFieldCorruption(std::string_view text, FieldCorruption &out);

// The record line with the field changed: a number is one more (a real
// one more in its last decimal), a text has its first byte replaced. A
// line that does not carry the field is returned as it is.
std::string CorruptLine(std::string_view line, const FieldCorruption &corruption);

}  // namespace vantrel::sim
