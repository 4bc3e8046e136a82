// Runs part of a test in a forked child, for what would change the test
// process for good (a descriptor limit, a mount namespace).
#pragma once

#include <functional>

namespace vantrel::test {

// Runs body in a child and waits at most timeoutSeconds for it, then ends
// it by its process id. The child's exit code; -1 when it did not end in
// time, 128 plus the signal when one ended it.
int RunInChild(const std::function<int()> &body, int timeoutSeconds);

}  // namespace vantrel::test
