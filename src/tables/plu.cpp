/*
 * Describes the PLU record to the generic table code as a list of field entries, each tying a name
 * to a member's offset and kind. PluTable wraps that schema for transfers, while code that reaches
 * fields by name searches the same schema through PluSchema.
 */
#include "tables/plu.h"

#include <cstddef>

#include "vantrel/vantrel.h"

namespace vantrel {

namespace {

// The field names double as the string mode's names, so they are spelled
// exactly as the record members.
#define PLU_INT(f) IntField(#f, offsetof(PluRecord, f))
// Name and offset come from one token, so they can't drift apart, and a misspelt member fails to
// compile.
#define PLU_REAL(f) RealField(#f, offsetof(PluRecord, f))
// The width is the whole array, terminator included, so a text can fill at most one byte less.
#define PLU_TEXT(f) TextField(#f, offsetof(PluRecord, f), sizeof(PluRecord::f))
// PLU_DA_GROUP(DA1) expands to DA1_Sort, DA1_Day, DA1_LowerLimit, DA1_UpperLimit and DA1_Number,
// in that order.
#define PLU_DA_GROUP(g)                                                                    \
  PLU_INT(g##_Sort), PLU_INT(g##_Day), PLU_REAL(g##_LowerLimit), PLU_REAL(g##_UpperLimit), \
      PLU_REAL(g##_Number)

// The entries' order sets each field's place on the line, so a new or moved entry shifts those
// after it. Class is written out because PLU_INT has no argument for a default, here 9.
TableSchema MakePluSchema() {
  return TableSchema{"PLU",
                     sizeof(PluRecord),
                     {
                         PLU_INT(Number),          PLU_INT(ItemCode),
                         PLU_TEXT(Index),          PLU_INT(Unit),
                         PLU_REAL(Price),          PLU_REAL(Cost),
                         PLU_REAL(Tare),           PLU_INT(B1_Print),
                         PLU_INT(B1_Bar),          PLU_INT(B1_BarFlag),
                         PLU_INT(B2_Print),        PLU_INT(B2_Bar),
                         PLU_INT(B2_BarFlag),      IntField("Class", offsetof(PluRecord, Class), 9),
                         PLU_TEXT(Name),           PLU_TEXT(Text1),
                         PLU_TEXT(Text2),          PLU_TEXT(Text3),
                         PLU_TEXT(Text4),          PLU_TEXT(Text5),
                         PLU_TEXT(Text6),          PLU_TEXT(Text7),
                         PLU_INT(PS_SaleDate),     PLU_INT(PS_SaleTime),
                         PLU_INT(PS_PackDate),     PLU_INT(PS_PackTime),
                         PLU_INT(PS_ShelfDate),    PLU_INT(PC_SaleDate),
                         PLU_INT(PC_SaleTime),     PLU_INT(PC_PackDate),
                         PLU_INT(PC_PackTime),     PLU_INT(PC_ShelfDate),
                         PLU_INT(DF_LowerSort),    PLU_INT(DF_UpperSort),
                         PLU_REAL(DF_LowerNumber), PLU_REAL(DF_UpperNumber),
                         PLU_DA_GROUP(DA1),        PLU_DA_GROUP(DA2),
                         PLU_DA_GROUP(DA3),        PLU_DA_GROUP(DA4),
                         PLU_INT(TaxType),         PLU_INT(TaxRate),
                         PLU_INT(SspValue1),       PLU_INT(SspValue2),
                         PLU_INT(SspValue3),       PLU_INT(SspValue4),
                     }};
}

#undef PLU_DA_GROUP
#undef PLU_TEXT
#undef PLU_REAL
#undef PLU_INT

}  // namespace

const TableSchema &PluSchema() {
  // Built on the first call and kept for the life of the process, so pointers to its fields stay
  // valid.
  static const TableSchema schema = MakePluSchema();
  return schema;
}

const FlatTable &PluTable() { return FlatTableOf<PluSchema>(); }

}  // namespace vantrel
