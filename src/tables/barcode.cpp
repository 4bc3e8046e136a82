#include "tables/barcode.h"

#include <cstddef>

#include "vantrel/vantrel.h"

namespace vantrel {

const TableSchema &BarcodeSchema() {
  // Built once, on the first call, even when several threads arrive together. The entries stand in
  // the order in which the fields travel.
  static const TableSchema schema{
      "BAR",
      sizeof(BarcodeRecord),
      {
          IntField("Number", offsetof(BarcodeRecord, Number)),
          TextField("Name", offsetof(BarcodeRecord, Name), sizeof(BarcodeRecord::Name)),
          IntField("Param1", offsetof(BarcodeRecord, Param1)),
          IntField("Param2", offsetof(BarcodeRecord, Param2)),
          IntField("Param3", offsetof(BarcodeRecord, Param3)),
          IntField("Param4", offsetof(BarcodeRecord, Param4)),
          RawTextField("Pattern", offsetof(BarcodeRecord, Pattern), sizeof(BarcodeRecord::Pattern),
                       "A000A000A000A000A000A000"),
      }};
  return schema;
}

const FlatTable &BarcodeTable() { return FlatTableOf<BarcodeSchema>(); }

}  // namespace vantrel
