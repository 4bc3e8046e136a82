// A scale's tables kept in a file between runs, in the form of the
// library's script file: a script written by the library seeds the
// simulator, and a saved state serves the library as an answer file.
#pragma once

#include <mutex>
#include <string>

#include "log.h"
#include "scale.h"

namespace vantrel::sim {

class StateFile {
 public:
  explicit StateFile(std::string path) : path_(std::move(path)) {}

  // Replays the file's downloads and clears into scale. True when the file
  // is absent (a first run) or was read.
  bool Load(Scale &scale, Logger &log);
  // Writes the scale's tables, replacing the file in one step. The file
  // holds passwords, so only its owner may read it.
  bool Save(const Scale &scale);
  const std::string &Path() const { return path_; }

 private:
  std::string path_;
  std::mutex mutex_;
};

}  // namespace vantrel::sim
