// Enough PLU records for a download of several batches, and the bytes that
// download must put on the wire, built one record line after the other.
#pragma once

#include <string>

namespace vantrel::test {

// Stages count PLU records with KQ_SetFirstPLU / KQ_SetNextPLU, each with a
// number, price and name of its own, and returns what KQ_SetPLU sends for
// them: the opening line, every record line with its CR LF, the end line.
std::string StageVariedPlu(int count);

}  // namespace vantrel::test
