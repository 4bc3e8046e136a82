// Stamps out the export family of a flat table whose transfers follow the
// pattern unchanged, so that each table's exports are its one FlatTable
// and nothing else; a table that differs in its Init or its upload takes
// the members it shares and writes only its own. Used inside an extern "C"
// block.
#pragma once

#include "exports/guard.h"
#include "protocol/transfer.h"

// The six transfer members every flat table shares.
#define VANTREL_FLAT_TRANSFER_EXPORTS(Suffix, Record, table)                                   \
  VANTREL_API int VANTREL_CALL KQ_Clear##Suffix(KQ_Link *link, int n) {                        \
    return ::vantrel::Guarded(                                                                 \
        0, [&] { return ::vantrel::TableClear(table, ::vantrel::FromHandle(link), n); });      \
  }                                                                                            \
  VANTREL_API int VANTREL_CALL KQ_SetFirst##Suffix(void) {                                     \
    return ::vantrel::Guarded(0, [&] { return ::vantrel::TableRestartStaging(table); });       \
  }                                                                                            \
  VANTREL_API int VANTREL_CALL KQ_SetNext##Suffix(const Record *record) {                      \
    return ::vantrel::Guarded(0, [&] { return ::vantrel::TableStage(table, record); });        \
  }                                                                                            \
  VANTREL_API int VANTREL_CALL KQ_Set##Suffix(KQ_Link *link) {                                 \
    return ::vantrel::Guarded(                                                                 \
        0, [&] { return ::vantrel::DownloadFlatTable(table, ::vantrel::FromHandle(link)); });  \
  }                                                                                            \
  VANTREL_API int VANTREL_CALL KQ_GetFirst##Suffix(KQ_Link *link) {                            \
    return ::vantrel::Guarded(                                                                 \
        0, [&] { return ::vantrel::TableFirstUploaded(table, ::vantrel::FromHandle(link)); }); \
  }                                                                                            \
  VANTREL_API int VANTREL_CALL KQ_GetNext##Suffix(KQ_Link *link, Record *record) {             \
    return ::vantrel::Guarded(0, [&] {                                                         \
      return ::vantrel::TableNextUploaded(table, ::vantrel::FromHandle(link), record);         \
    });                                                                                        \
  }

// The pattern's upload.
#define VANTREL_FLAT_GET_EXPORT(Suffix, table)                                                 \
  VANTREL_API int VANTREL_CALL KQ_Get##Suffix(KQ_Link *link, int n) {                          \
    return ::vantrel::Guarded(                                                                 \
        0, [&] { return ::vantrel::UploadFlatTable(table, ::vantrel::FromHandle(link), n); }); \
  }

// The seven members every flat table with the pattern's Init shares: a null
// record is skipped and still counts as done.
#define VANTREL_FLAT_EXPORTS_BUT_GET(Suffix, Record, table)      \
  VANTREL_API int VANTREL_CALL KQ_Init##Suffix(Record *record) { \
    return ::vantrel::Guarded(0, [&] {                           \
      ::vantrel::TableInit(table, record);                       \
      return 1;                                                  \
    });                                                          \
  }                                                              \
  VANTREL_FLAT_TRANSFER_EXPORTS(Suffix, Record, table)

// The whole family of eight, with the pattern's upload.
#define VANTREL_FLAT_EXPORTS(Suffix, Record, table)   \
  VANTREL_FLAT_EXPORTS_BUT_GET(Suffix, Record, table) \
  VANTREL_FLAT_GET_EXPORT(Suffix, table)
