// Runs one test inside a private network namespace that the test creates
// itself: the test binary is started again under `unshare -n` for just this
// test, with lo up, broadcasts routed to lo and the given IPv4 addresses
// added to lo. Use as the first statement of a test body:
//
//   VANTREL_TEST_IN_PRIVATE_NETNS({"192.168.1.9", "192.168.1.10"});
//
// In the parent the macro waits for the child, fails the test when the child
// failed, and returns; in the child it lets the body run. Where namespaces
// cannot be created the test is skipped.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vantrel::test {

enum class NetnsRole { Inside, Parent, Unavailable };

NetnsRole EnterPrivateNetns(const std::vector<std::string> &addresses);

}  // namespace vantrel::test

#define VANTREL_TEST_IN_PRIVATE_NETNS(...)                                        \
  do {                                                                            \
    ::vantrel::test::NetnsRole netnsRole_ =                                       \
        ::vantrel::test::EnterPrivateNetns(std::vector<std::string> __VA_ARGS__); \
    if (netnsRole_ == ::vantrel::test::NetnsRole::Unavailable)                    \
      GTEST_SKIP() << "no private network namespace can be created here";         \
    if (netnsRole_ == ::vantrel::test::NetnsRole::Parent) return;                 \
  } while (0)
