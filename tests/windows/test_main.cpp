// Test programs linked with the library's objects: no DLL is loaded, so
// the start-up DllMain would do runs here, once, before any test.
#include <gtest/gtest.h>

#include <cstdio>

#include "exports/startup.h"

int main(int argc, char **argv) {
  if (!vantrel::StartLibrary()) {
    std::fprintf(stderr, "the library's start-up failed\n");
    return 2;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
