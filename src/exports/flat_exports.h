// Stamps out the export family of a flat table whose transfers follow the
// pattern unchanged, so that each table's exports are its one FlatTable
// and nothing else. Used inside an extern "C" block.
#pragma once

#include "exports/guard.h"
#include "protocol/transfer.h"

// The seven members every flat table shares.
#define VANTREL_FLAT_EXPORTS_BUT_GET(Suffix, Record, table)                                  \
  VANTREL_API int KQ_Init##Suffix(Record *record) {                                          \
    return ::vantrel::Guarded(0, [&] {                                                       \
      ::vantrel::TableInit(table, record);                                                   \
      return 1;                                                                              \
    });                                                                                      \
  }                                                                                          \
  VANTREL_API int KQ_Clear##Suffix(KQ_Link *link, int n) {                                   \
    return ::vantrel::Guarded(                                                               \
        0, [&] { return ::vantrel::TableClear(table, ::vantrel::FromHandle(link), n); });    \
  }                                                                                          \
  VANTREL_API int KQ_SetFirst##Suffix(void) {                                                \
    return ::vantrel::Guarded(0, [&] { return ::vantrel::TableSetFirst(table); });           \
  }                                                                                          \
  VANTREL_API int KQ_SetNext##Suffix(const Record *record) {                                 \
    return ::vantrel::Guarded(0, [&] { return ::vantrel::TableSetNext(table, record); });    \
  }                                                                                          \
  VANTREL_API int KQ_Set##Suffix(KQ_Link *link) {                                            \
    return ::vantrel::Guarded(                                                               \
        0, [&] { return ::vantrel::TableSet(table, ::vantrel::FromHandle(link)); });         \
  }                                                                                          \
  VANTREL_API int KQ_GetFirst##Suffix(KQ_Link *link) {                                       \
    return ::vantrel::Guarded(                                                               \
        0, [&] { return ::vantrel::TableGetFirst(table, ::vantrel::FromHandle(link)); });    \
  }                                                                                          \
  VANTREL_API int KQ_GetNext##Suffix(KQ_Link *link, Record *record) {                        \
    return ::vantrel::Guarded(0, [&] {                                                       \
      return ::vantrel::TableGetNext(table, ::vantrel::FromHandle(link), record);            \
    });                                                                                      \
  }

// The whole family of eight, with the pattern's upload.
#define VANTREL_FLAT_EXPORTS(Suffix, Record, table)                                          \
  VANTREL_FLAT_EXPORTS_BUT_GET(Suffix, Record, table)                                        \
  VANTREL_API int KQ_Get##Suffix(KQ_Link *link, int n) {                                     \
    return ::vantrel::Guarded(                                                               \
        0, [&] { return ::vantrel::TableGet(table, ::vantrel::FromHandle(link), n); });      \
  }
