// Runs the vantrel tool as a child process, the way a person or a script
// would: arguments, standard input, and what it printed and returned.
#pragma once

#include <string>
#include <vector>

namespace vantrel::test {

struct ToolResult {
  int status = -1;  // exit status; 128 + signal when killed
  std::string out;
  std::string err;
};

struct ToolCall {
  std::vector<std::string> args;
  std::string input;                 // standard input
  std::vector<std::string> env;      // extra NAME=VALUE entries
  int timeoutMs = 60000;             // then the child is killed
  std::string stdoutPath;            // standard output to this file (out is then empty)
  std::vector<std::string> wrapper;  // runs the tool through this command, the tool's
                                     // path and arguments appended
};

ToolResult RunTool(const ToolCall &call);
inline ToolResult RunTool(std::vector<std::string> args) {
  ToolCall call;
  call.args = std::move(args);
  return RunTool(call);
}

}  // namespace vantrel::test
