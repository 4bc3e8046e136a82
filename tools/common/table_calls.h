// A record table's family of C functions as untyped calls, for the
// programs that treat every table alike.
#pragma once

#include <cstddef>

#include "vantrel/vantrel.h"

namespace vantrel::common {

struct TableCalls {
  std::size_t recordSize;
  int (*init)(void *record);
  int (*clear)(KQ_Link *link, int n);
  int (*setFirst)();
  int (*setNext)(const void *record);
  int (*set)(KQ_Link *link);
  int (*get)(KQ_Link *link, int n);  // > 0 or the table's own success value
  int (*getFirst)(KQ_Link *link);
  int (*getNext)(KQ_Link *link, void *record);
};

}  // namespace vantrel::common

// The calls of the table whose exports end in Suffix (KQ_SetNextPLU) and
// whose record type is Record.
#define VANTREL_TABLE_CALLS(Suffix, Record)                                                 \
  vantrel::common::TableCalls {                                                             \
    sizeof(Record), [](void *r) { return KQ_Init##Suffix(static_cast<Record *>(r)); },      \
        [](KQ_Link *l, int n) { return KQ_Clear##Suffix(l, n); },                           \
        [] { return KQ_SetFirst##Suffix(); },                                               \
        [](const void *r) { return KQ_SetNext##Suffix(static_cast<const Record *>(r)); },   \
        [](KQ_Link *l) { return KQ_Set##Suffix(l); },                                       \
        [](KQ_Link *l, int n) { return KQ_Get##Suffix(l, n); },                             \
        [](KQ_Link *l) { return KQ_GetFirst##Suffix(l); },                                  \
        [](KQ_Link *l, void *r) { return KQ_GetNext##Suffix(l, static_cast<Record *>(r)); } \
  }
