// The custom table: a table the library has no built-in record for. A
// definition file names its code and which slots of the generic
// CustomRecord travel, in which order; the definition becomes a schema run
// by the ordinary transfer engine.
#pragma once

#include <string_view>

#include "protocol/transfer.h"
#include "vantrel/vantrel.h"

namespace vantrel {

inline constexpr int kCustomSlots = 40;

// The schema of the loaded definition: empty code and no fields until a
// definition has been loaded. Shared by all links.
const TableSchema &CustomSchema();
const FlatTable &CustomTable();

// Reads a definition from a file's bytes: line 1 is the code, taken
// whole; each further line whose first field is exactly ID, TEXT, INT or
// DEC adds a field, its slot the second field clamped into 0..39. Other
// lines are skipped. False when there is not even line 1; the schema is
// then left as it was.
bool ReadCustomDefinition(std::string_view text, TableSchema &schema);
// KQ_LoadCustom: 1 when the file was read and the definition replaced.
int LoadCustom(const char *path);

}  // namespace vantrel
