// The flat tables by the names their exports carry (KQ_SetNext<name>), for
// the exports that take a table by name.
#pragma once

#include <string_view>

#include "protocol/transfer.h"

namespace vantrel {

// Null for a name that is not one of "PLU", "Barcode", "Class", "Dept",
// "Unit", "SCP", "TR1", "TC1", "TS1" and "Custom" (compared exactly).
const FlatTable *FlatTableNamed(std::string_view name);

}  // namespace vantrel
