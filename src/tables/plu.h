// The PLU table: the scale's item master, the largest flat table and the
// one the batch front-ends fill and read by field name.
#pragma once

#include "protocol/transfer.h"
#include "vantrel/vantrel.h"

namespace vantrel {

const TableSchema &PluSchema();
const FlatTable &PluTable();

}  // namespace vantrel
