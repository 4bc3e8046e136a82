// A private X server for tests of the GTK view: Xvfb picks a free display
// number itself and tells it through a pipe; the server is stopped by its
// process id.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vantrel::test {

class XvfbServer {
 public:
  // Waits at most 10 s for the server to be ready.
  XvfbServer();
  ~XvfbServer();
  XvfbServer(const XvfbServer &) = delete;
  XvfbServer &operator=(const XvfbServer &) = delete;

  static bool Installed();
  bool Running() const { return !display_.empty(); }
  // ":N", empty when the server did not start.
  const std::string &Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// A program started in the background (standard output and error go to
// /dev/null) and stopped by its process id: SIGTERM, a bounded wait, then
// SIGKILL.
class BackgroundProgram {
 public:
  explicit BackgroundProgram(const std::vector<std::string> &argv);
  ~BackgroundProgram();
  BackgroundProgram(const BackgroundProgram &) = delete;
  BackgroundProgram &operator=(const BackgroundProgram &) = delete;
  bool Running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// Runs a shell command line, at most timeoutSeconds long, and returns what
// it wrote to standard output.
std::string RunCommand(const std::string &command, int timeoutSeconds = 5);

}  // namespace vantrel::test
