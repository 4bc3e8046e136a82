/*
 * Checks how an address typed as text becomes the "host:port" name to connect to, one table row
 * per spelling, with the empty text as the refused case.
 */
#include "links/address_text.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

struct AddressCase {
  const char *text;
  const char *target;
};

class AddressTextTest : public testing::TestWithParam<AddressCase> {};

TEST_P(AddressTextTest, BuildsTheTargetName) {
  ConnectTarget t;
  ASSERT_TRUE(ParseAddressText(GetParam().text, t));
  EXPECT_EQ(t.name, GetParam().target);
}

INSTANTIATE_TEST_SUITE_P(Cases, AddressTextTest,
                         testing::Values(AddressCase{"127.0.0.1", "127.0.0.1:33581"},
                                         AddressCase{"127.0.0.1:4000", "127.0.0.1:4000"},
                                         AddressCase{"127.0.0.1:abc", "127.0.0.1:33581"},
                                         AddressCase{"127.0.0.1:70000", "127.0.0.1:33581"},
                                         AddressCase{"127.0.0.1:-1", "127.0.0.1:65535"},
                                         AddressCase{"127.0.0.1:80:x", "127.0.0.1:80"},
                                         AddressCase{"127.1", "127.0.0.1:33581"},
                                         AddressCase{"scale.local", "255.255.255.255:33581"},
                                         AddressCase{":4000", "255.255.255.255:4000"}));

TEST(AddressText, EmptyTextHasNoTarget) {
  ConnectTarget t;
  EXPECT_FALSE(ParseAddressText("", t));
}

}  // namespace
}  // namespace vantrel
