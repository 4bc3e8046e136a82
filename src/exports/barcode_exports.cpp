/*
 * Stamps out the eight barcode exports over the shared flat-table transfers.
 */
#include "exports/flat_exports.h"
#include "tables/barcode.h"

extern "C" {

VANTREL_FLAT_EXPORTS(Barcode, BarcodeRecord, ::vantrel::BarcodeTable())

}  // extern "C"
