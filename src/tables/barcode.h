// The barcode table: the reference member of the flat-table family.
#pragma once

#include "protocol/transfer.h"

namespace vantrel {

const TableSchema &BarcodeSchema();
const FlatTable &BarcodeTable();

}  // namespace vantrel
