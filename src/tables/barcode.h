// The barcode table: the reference member of the flat-table family.
#pragma once

#include "protocol/transfer.h"
#include "vantrel/vantrel.h"

namespace vantrel {

const TableSchema &BarcodeSchema();
const FlatTable &BarcodeTable();

}  // namespace vantrel
