// What the tool tests share: a simulated scale, a scratch folder, and the
// tool's JSON output read back.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sim_files.h"
#include "sim_process.h"
#include "tool_run.h"

namespace vantrel::test {

using Json = nlohmann::json;

// Fails the test, showing what the tool said, unless it exited with want.
#define EXPECT_TOOL_STATUS(result, want) \
  EXPECT_EQ((result).status, (want)) << "stdout:\n" << (result).out << "\nstderr:\n" << (result).err

inline std::vector<std::string> Args(std::initializer_list<std::string> head,
                                     const std::vector<std::string> &tail = {}) {
  std::vector<std::string> all(head);
  all.insert(all.end(), tail.begin(), tail.end());
  return all;
}

// "--scale ADDR" for every scale of a simulator.
inline std::vector<std::string> ScaleArgs(const SimProcess &sim) {
  std::vector<std::string> args;
  for (std::size_t i = 0; i < sim.Count(); ++i)
    args.insert(args.end(), {"--scale", sim.Address(i)});
  return args;
}

inline Json ParseJson(const ToolResult &result) {
  try {
    return Json::parse(result.out);
  } catch (const std::exception &) {
    ADD_FAILURE() << "not JSON:\n" << result.out << "\nstderr:\n" << result.err;
    return Json::array();
  }
}

// The lines of the simulator's log that opened a download.
inline std::size_t CountInLog(const std::string &log, const std::string &text) {
  std::size_t count = 0;
  for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
  return count;
}

}  // namespace vantrel::test
