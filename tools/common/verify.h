// The compare behind a verified put: every record sent against the scale's
// record of the same key, field by field as the record line carries them,
// so that only what the scale really changed or lost counts (texts in the
// scale's code page with CR LF as the VT it travels as, reals as the
// decimals written, not as the doubles typed).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "records.h"
#include "table_fields.h"
#include "text_encoding.h"

namespace vantrel::common {

struct Difference {
  std::string key;    // "Number 7", or "record 3" for a table without a key
  std::string field;  // empty when the scale has no record of that key
  std::string sent;   // the values as a user reads them
  std::string onScale;
};

struct Comparison {
  std::size_t differing = 0;            // records that differ or are missing
  std::vector<Difference> differences;  // the first of them, at most `most`
  bool Same() const { return differing == 0; }
};

// Tables with a key match records by it; the others (print-format items)
// by position.
Comparison CompareRecords(const TableFields &fields, const Records &sent, const Records &onScale,
                          const TextEncoding &encoding, std::size_t most = 5);

// "Number 7: Price is 0 on the scale, 19.99 was sent; Number 9 is not on
// the scale; and 3 more records differ".
std::string DescribeDifferences(const Comparison &comparison);

}  // namespace vantrel::common
