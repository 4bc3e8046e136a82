// A fresh folder under /tmp for one test, removed with everything in it.
#pragma once

#include <filesystem>
#include <string>

namespace vantrel::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  const std::filesystem::path &Path() const { return path_; }
  // Full path of a file inside the folder, as a text for the C functions.
  std::string File(const std::string &name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// The file's bytes exactly; empty when it cannot be read.
std::string ReadBytes(const std::string &path);
void WriteBytes(const std::string &path, const std::string &bytes);

}  // namespace vantrel::test
