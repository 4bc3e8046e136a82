// The TS1 table: a time stamp, nine texts, six values and a record number.
// Its upload reports the greatest record number it read, and the combined
// upload-and-clear uses that number to clear what was read on the scale.
#pragma once

#include <cstdint>

#include "protocol/transfer.h"
#include "vantrel/vantrel.h"

namespace vantrel {

const TableSchema &Ts1Schema();
const FlatTable &Ts1Table();

// The upload into the link's TS1 list: the greatest non-zero RecordNumber
// received, -1 when no record carried one, 0 on any failure. Unlike the
// other flat tables a failed upload leaves the list empty, so a host never
// walks (or clears on the strength of) half a table. The window workers
// pass ArgForm::Signed and their observer.
int32_t UploadTs1(CClient &link, int32_t n, ArgForm form, TransferObserver *observer = nullptr);

// The upload, then the clear its result calls for: above 0 clears that
// many, -1 clears with 0, a failed upload (0) clears nothing. The clear's
// own outcome is not reported; the result is the upload's.
int32_t UploadTs1AndClear(CClient &link, int32_t n, ArgForm form,
                          TransferObserver *observer = nullptr);

}  // namespace vantrel
