// The export family of one flat table behind type-erased pointers, so that
// tests can run the same cases over every table.
#pragma once

#include <cstddef>

#include "vantrel/vantrel.h"

namespace vantrel::test {

struct FlatExports {
  const char *name;  // the export suffix: "PLU", "Dept", ...
  std::size_t size;  // record size
  // The exports themselves where the types match, in their own calling
  // convention; the record-typed ones through a converting lambda.
  int (*init)(void *);
  int(VANTREL_CALL *clear)(KQ_Link *, int);
  int(VANTREL_CALL *setFirst)();
  int (*setNext)(const void *);
  int(VANTREL_CALL *set)(KQ_Link *);
  int(VANTREL_CALL *get)(KQ_Link *, int);
  int(VANTREL_CALL *getFirst)(KQ_Link *);
  int (*getNext)(KQ_Link *, void *);
};

}  // namespace vantrel::test

#define VANTREL_TEST_FLAT_EXPORTS(S, R)                                                \
  ::vantrel::test::FlatExports {                                                       \
#S, sizeof(R), [](void *r) { return KQ_Init##S(static_cast<R *>(r)); }, KQ_Clear##S, \
        KQ_SetFirst##S,                                                                 \
        [](const void *r) { return KQ_SetNext##S(static_cast<const R *>(r)); }, KQ_Set##S, \
        KQ_Get##S, KQ_GetFirst##S,                                                      \
        [](KQ_Link *l, void *r) { return KQ_GetNext##S(l, static_cast<R *>(r)); } \
  }
