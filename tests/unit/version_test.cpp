// The one version number: the combined number orders versions, the string
// spells the three numbers, and the library reports the version it was
// built with.
#include <gtest/gtest.h>

#include <string>

#include "vantrel/vantrel.h"

TEST(Version, LibraryReportsTheHeadersString) {
  EXPECT_STREQ(Vantrel_Version(), VANTREL_VERSION_STRING);
  EXPECT_EQ(std::string(VANTREL_VERSION_STRING), std::to_string(VANTREL_VERSION_MAJOR) + "." +
                                                     std::to_string(VANTREL_VERSION_MINOR) + "." +
                                                     std::to_string(VANTREL_VERSION_PATCH));
}

TEST(Version, CombinedNumberOrdersVersions) {
  EXPECT_EQ(VANTREL_VERSION, VANTREL_MAKE_VERSION(VANTREL_VERSION_MAJOR, VANTREL_VERSION_MINOR,
                                                  VANTREL_VERSION_PATCH));
  EXPECT_GE(VANTREL_VERSION, VANTREL_MAKE_VERSION(1, 1, 0));
  EXPECT_LT(VANTREL_MAKE_VERSION(1, 1, 99), VANTREL_MAKE_VERSION(1, 2, 0));
  EXPECT_LT(VANTREL_MAKE_VERSION(1, 99, 99), VANTREL_MAKE_VERSION(2, 0, 0));
}
