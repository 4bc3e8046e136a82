#include "tables/ts1.h"

#include <cstddef>
#include <cstring>

#include "vantrel/vantrel.h"

namespace vantrel {

namespace {

#define TS1_INT(f, init) IntField(#f, offsetof(Ts1Record, f), init)
#define TS1_REAL(f) RealField(#f, offsetof(Ts1Record, f))
#define TS1_TEXT(f) TextField(#f, offsetof(Ts1Record, f), sizeof(Ts1Record::f))

TableSchema MakeTs1Schema() {
  return TableSchema{"TS1",
                     sizeof(Ts1Record),
                     {
                         YearField("Year", offsetof(Ts1Record, Year)),
                         TS1_INT(Month, 1),
                         TS1_INT(Day, 1),
                         TS1_INT(Hour, 0),
                         TS1_INT(Minute, 0),
                         TS1_INT(Second, 0),
                         TS1_INT(Value1, 0),
                         TS1_TEXT(Text1),
                         TS1_REAL(Value2),
                         TS1_REAL(Value3),
                         TS1_REAL(Value4),
                         TS1_INT(Value5, 0),
                         TS1_INT(Value6, 0),
                         TS1_TEXT(Text2),
                         TS1_TEXT(Text3),
                         TS1_TEXT(Text4),
                         TS1_TEXT(Text5),
                         TS1_TEXT(Text6),
                         TS1_TEXT(Text7),
                         TS1_TEXT(Text8),
                         TS1_TEXT(Text9),
                         TS1_INT(RecordNumber, 0),
                     }};
}

#undef TS1_TEXT
#undef TS1_REAL
#undef TS1_INT

// Negative numbers never win: the greatest starts at -1 and only non-zero
// values above it count.
int32_t GreatestRecordNumber(const RecordList &records) {
  int32_t greatest = -1;
  for (std::size_t i = 0; i < records.Count(); ++i) {
    int32_t number;
    // At returns untyped memory, so the number is copied out by its offset, which asks nothing of
    // the alignment of the record.
    std::memcpy(&number,
                static_cast<const char *>(records.At(i)) + offsetof(Ts1Record, RecordNumber),
                sizeof number);
    // Record numbers 4, 0 and 9 give 9; a list of zeros, or an empty one, leaves -1.
    if (number != 0 && number > greatest) greatest = number;
  }
  return greatest;
}

}  // namespace

const TableSchema &Ts1Schema() {
  static const TableSchema schema = MakeTs1Schema();
  return schema;
}

const FlatTable &Ts1Table() { return FlatTableOf<Ts1Schema>(); }

// The result has three cases: 0 for a failed upload, whose partial records are dropped, -1 for a
// finished one without a number above 0, and otherwise the greatest number. Skipping zeros in
// GreatestRecordNumber is what keeps 0 free to mean failure.
int32_t UploadTs1(CClient &link, int32_t n, ArgForm form, TransferObserver *observer) {
  RecordList &list = UploadsOf(Ts1Table(), link);
  if (!UploadTable(link, Ts1Schema(), n, form, list, observer)) {
    list.Clear();
    return 0;
  }
  return GreatestRecordNumber(list);
}

int32_t UploadTs1AndClear(CClient &link, int32_t n, ArgForm form, TransferObserver *observer) {
  int32_t result = UploadTs1(link, n, form, observer);
  // A result of 9 sends the clear with 9, and -1 sends it with 0. After a failure, 0, neither
  // branch runs and no clear is sent. The status of the clear does not reach the caller.
  if (result > 0) {
    ClearTable(link, Ts1Schema().code, result);
  } else if (result == -1) {
    ClearTable(link, Ts1Schema().code, 0);
  }
  return result;
}

}  // namespace vantrel
