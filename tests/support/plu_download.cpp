/*
 * Stages the records and builds the expected bytes in the same loop. The lines come from the
 * library's own BuildRecordLine, so a comparison tests framing and order, not the encoding of
 * single fields.
 */
#include "plu_download.h"

#include <cstdio>

#include "protocol/schema.h"
#include "tables/plu.h"
#include "vantrel/vantrel.h"

namespace vantrel::test {

std::string StageVariedPlu(int count) {
  std::string wire = "DWL\tPLU\t\r\n";
  KQ_SetFirstPLU();
  for (int i = 0; i < count; ++i) {
    PluRecord r;
    KQ_InitPLU(&r);
    r.Number = i + 1;
    r.ItemCode = 100000 + i;
    r.Price = 1.25 * i;
    std::snprintf(r.Name, sizeof r.Name, "Item %d with a name of typical length", i);
    std::snprintf(r.Text1, sizeof r.Text1, "Line\r\n%d", i);
    KQ_SetNextPLU(&r);
    wire += BuildRecordLine(PluSchema(), &r);
    wire += "\r\n";
  }
  return wire + "END\tPLU\t\r\n";
}

}  // namespace vantrel::test
