// Files for the simulator tests: a temporary folder removed at the end,
// whole-file reads and writes, and a bounded wait for a text in a file.
#pragma once

#include <string>
#include <string_view>

namespace vantrel::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  std::string Path(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

std::string ReadFile(const std::string &path);
void WriteFile(const std::string &path, std::string_view bytes);
// True once the file holds text, checked every 10 ms for at most ms.
bool WaitForFileText(const std::string &path, std::string_view text, int ms = 5000);

}  // namespace vantrel::test
