// Two barcode records and the exact bytes they make on the wire, for the
// round trips that every kind of link must carry unchanged.
#pragma once

#include <string>

#include "vantrel/vantrel.h"

namespace vantrel::test {

// Stages the sample records with KQ_SetFirstBarcode / KQ_SetNextBarcode.
void StageSampleBarcodes();
// What KQ_SetBarcode sends for them: opening line, record lines, end line.
std::string SampleBarcodeDownload();
// What a scale answers to "UPL\tBAR\t": the record lines and its END line.
std::string SampleBarcodeAnswer();
// Walks the link's upload list and checks it holds exactly the samples.
void ExpectSampleBarcodesUploaded(KQ_Link *link);

}  // namespace vantrel::test
