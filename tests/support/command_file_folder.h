// A private folder for command-file tests: the current folder while it
// lives, and the folder of the library as far as the batch settings file
// goes, so each test has its own settings and text files.
#pragma once

#include <filesystem>
#include <string>

namespace vantrel::test {

class CommandFileFolder {
 public:
  CommandFileFolder();
  ~CommandFileFolder();
  CommandFileFolder(const CommandFileFolder &) = delete;
  CommandFileFolder &operator=(const CommandFileFolder &) = delete;

  void Write(const std::string &name, const std::string &bytes);
  std::string Read(const std::string &name) const;
  std::filesystem::path Path(const std::string &name) const { return dir_ / name; }
  // The batch settings file, whole.
  void Settings(const std::string &lines) { Write("libvantrel.ini", lines); }

 private:
  std::filesystem::path dir_;
  std::filesystem::path old_;
};

class PeerConnection;

// A scale for command-file sends: answers every upload command with its end
// line only, takes whatever else comes, and returns every byte it received
// once the other side has closed (or nothing came for a while).
std::string ServeAsScale(PeerConnection &scale);

}  // namespace vantrel::test
