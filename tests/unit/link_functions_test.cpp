// The link functions on links that are not TCP, and on no link at all.
#include <gtest/gtest.h>

#include "test_link.h"
#include "vantrel/vantrel.h"

namespace vantrel::test {
namespace {

// The size passed is far larger than the 32-byte buffer, so the name calls must return 0 before
// they write anything; the text compared afterwards shows that the buffer was left alone.
TEST(LinkFunctions, OtherLinkKindsHaveNoNamesAndKeepTheirMode) {
  TestLink link;
  char buf[32] = "untouched";
  EXPECT_EQ(KQ_GetTargetName(link.Handle(), buf, 0xFFFFFFFFu), 0);
  EXPECT_EQ(KQ_GetPeerName(link.Handle(), buf, 0xFFFFFFFFu), 0);
  EXPECT_EQ(KQ_GetSockName(link.Handle(), buf, 0xFFFFFFFFu), 0);
  EXPECT_STREQ(buf, "untouched");
  EXPECT_EQ(KQ_SetConnectType(link.Handle(), 1), 1);
  EXPECT_EQ(KQ_IsConnected(link.Handle()), 1);
  // The connected state follows the link's open flag at the time of the call, 1 before this line
  // and 0 after it.
  link.open = false;
  EXPECT_EQ(KQ_IsConnected(link.Handle()), 0);
  EXPECT_TRUE(link.sent.empty());
}

TEST(LinkFunctions, NoLinkGivesZero) {
  char buf[32];
  EXPECT_EQ(KQ_GetTargetName(nullptr, buf, 5), 0);
  EXPECT_EQ(KQ_GetPeerName(nullptr, buf, 5), 0);
  EXPECT_EQ(KQ_GetSockName(nullptr, buf, 5), 0);
  EXPECT_EQ(KQ_SetConnectType(nullptr, 1), 0);
  EXPECT_EQ(KQ_IsConnected(nullptr), 0);
}

}  // namespace
}  // namespace vantrel::test
