// vantrel-fleet serve as a child process of a test: started with its
// output in a file, awaited by what it prints, stopped by its process id.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vantrel::test {

class ServeProcess {
 public:
  // Starts VANTREL_CLI_PATH with args; waits at most 10 s for "serving"
  // (or for the process to end, when it refused to start).
  ServeProcess(std::vector<std::string> args, const std::string &outputFile);
  // The same, started through prefix: another host's namespace, say
  // ({"nsenter", "-t", PID, "-n", "--"}, which runs the program itself).
  ServeProcess(const std::vector<std::string> &prefix, std::vector<std::string> args,
               const std::string &outputFile);
  ~ServeProcess();
  ServeProcess(const ServeProcess &) = delete;
  ServeProcess &operator=(const ServeProcess &) = delete;

  bool Serving() const { return serving_; }
  bool Running() const;
  pid_t Pid() const { return pid_; }
  // The port of its "http on ADDR:PORT" line; 0 when there is none.
  int HttpPort() const;
  // Sends signal, waits at most 10 s for the end; the exit code, or 128 +
  // the signal that ended it.
  int Stop(int signal);
  std::string Output() const;

 private:
  pid_t pid_ = -1;
  std::string outputFile_;
  bool serving_ = false;
  int status_ = -1;
};

}  // namespace vantrel::test
