// The custom table's definition is the library's, process-wide: the fleet
// keeps its text in the database and hands it to the library before any
// custom record is read, sent or shown.
#pragma once

#include <string>

namespace vantrel::fleet {

// Loads the definition text into the library; false when the library
// refuses it.
bool LoadCustomDefinition(const std::string &text);

}  // namespace vantrel::fleet
