// The TC1 table: a number, five texts, a time stamp and four values.
#pragma once

#include "protocol/transfer.h"
#include "vantrel/vantrel.h"

namespace vantrel {

const TableSchema &Tc1Schema();
const FlatTable &Tc1Table();

}  // namespace vantrel
