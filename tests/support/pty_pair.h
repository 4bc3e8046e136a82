// A pseudo-terminal pair for serial link tests: the link opens the slave by
// its path, the test plays the scale on the master. Every read is bounded.
#pragma once

#include <string>
#include <string_view>

namespace vantrel::test {

class PtyPair {
 public:
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair &) = delete;
  PtyPair &operator=(const PtyPair &) = delete;

  // False when the pair could not be made; the test should fail then.
  bool Ok() const { return master >= 0 && !slavePath.empty(); }
  const std::string &SlavePath() const { return slavePath; }
  int MasterFd() const { return master; }

  // Writes all bytes to the slave's input.
  bool Write(std::string_view bytes);
  // Reads what the slave sent until it ends with suffix or timeoutMs pass;
  // returns what was read either way.
  std::string ReadUntil(std::string_view suffix, int timeoutMs);
  // Reads whatever arrives within timeoutMs (to show that nothing did).
  std::string ReadFor(int timeoutMs);

 private:
  int master = -1;
  std::string slavePath;
};

}  // namespace vantrel::test
