#include "tables/keyed_tables.h"

#include <cstddef>

#include "vantrel/vantrel.h"

namespace vantrel {

// Every Init default here is also what an upload keeps for a field missing
// at the end of a line; a field that is present but unreadable reads as 0
// (the unit's Value2 as 0.0), not as the Init default.

const TableSchema &ClassSchema() {
  static const TableSchema schema{
      "CLS",
      sizeof(ClassRecord),
      {
          IntField("Number", offsetof(ClassRecord, Number)),
          TextField("Name", offsetof(ClassRecord, Name), sizeof(ClassRecord::Name)),
          IntField("Value1", offsetof(ClassRecord, Value1), 10),
      }};
  return schema;
}

const FlatTable &ClassTable() { return FlatTableOf<ClassSchema>(); }

const TableSchema &DeptSchema() {
  static const TableSchema schema{
      "DEP",
      sizeof(DeptRecord),
      {
          IntField("Number", offsetof(DeptRecord, Number)),
          TextField("Name", offsetof(DeptRecord, Name), sizeof(DeptRecord::Name)),
      }};
  return schema;
}

const FlatTable &DeptTable() { return FlatTableOf<DeptSchema>(); }

const TableSchema &UnitSchema() {
  static const TableSchema schema{
      "UNT",
      sizeof(UnitRecord),
      {
          IntField("Number", offsetof(UnitRecord, Number)),
          TextField("Name", offsetof(UnitRecord, Name), sizeof(UnitRecord::Name)),
          IntField("Value1", offsetof(UnitRecord, Value1), 2),
          RealField("Value2", offsetof(UnitRecord, Value2), 1.0),
      }};
  return schema;
}

const FlatTable &UnitTable() { return FlatTableOf<UnitSchema>(); }

const TableSchema &ScpSchema() {
  static const TableSchema schema{"SCP",
                                  sizeof(ScpRecord),
                                  {
                                      IntField("Value1", offsetof(ScpRecord, Value1)),
                                      IntField("Value2", offsetof(ScpRecord, Value2)),
                                      IntField("Value3", offsetof(ScpRecord, Value3)),
                                  }};
  return schema;
}

const FlatTable &ScpTable() { return FlatTableOf<ScpSchema>(); }

// Laid out like a department; only the code and the lists differ.
const TableSchema &Tr1Schema() {
  static const TableSchema schema{
      "TR1",
      sizeof(Tr1Record),
      {
          IntField("Number", offsetof(Tr1Record, Number)),
          TextField("Name", offsetof(Tr1Record, Name), sizeof(Tr1Record::Name)),
      }};
  return schema;
}

const FlatTable &Tr1Table() { return FlatTableOf<Tr1Schema>(); }

}  // namespace vantrel
