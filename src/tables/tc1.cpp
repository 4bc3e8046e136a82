#include "tables/tc1.h"

#include <cstddef>

#include "vantrel/vantrel.h"

namespace vantrel {

namespace {

// Name and offset come from the same token, so they cannot drift apart. TC1_TEXT also takes the
// size from the member, which must therefore be an array and not a pointer.
#define TC1_INT(f, init) IntField(#f, offsetof(Tc1Record, f), init)
#define TC1_TEXT(f) TextField(#f, offsetof(Tc1Record, f), sizeof(Tc1Record::f))

TableSchema MakeTc1Schema() {
  return TableSchema{"TC1",
                     sizeof(Tc1Record),
                     {
                         TC1_INT(Number, 0),
                         TC1_TEXT(Text1),
                         TC1_TEXT(Text2),
                         TC1_TEXT(Text3),
                         TC1_TEXT(Text4),
                         TC1_TEXT(Text5),
                         RealField("Value1", offsetof(Tc1Record, Value1)),
                         TC1_INT(Value2, 0),
                         YearField("Year", offsetof(Tc1Record, Year)),
                         TC1_INT(Month, 1),
                         TC1_INT(Day, 1),
                         TC1_INT(Hour, 0),
                         TC1_INT(Minute, 0),
                         TC1_INT(Second, 0),
                         TC1_INT(Value3, 0),
                         RealField("Value4", offsetof(Tc1Record, Value4)),
                     }};
}

#undef TC1_TEXT
#undef TC1_INT

}  // namespace

const TableSchema &Tc1Schema() {
  static const TableSchema schema = MakeTc1Schema();
  return schema;
}

const FlatTable &Tc1Table() { return FlatTableOf<Tc1Schema>(); }

}  // namespace vantrel
