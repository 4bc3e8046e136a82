// A file the library writes for the host (the script of a script-file
// link), created for its owner only, since it may hold the scale's
// passwords. Each write reaches the system at once, so a full disk shows
// as a failed write of the bytes that did not fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::platform {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile() { Close(); }
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;

  // Creates the file, or empties one that is there, readable and writable
  // by its owner only (a regular file that was there is made so too). On
  // Windows the file takes the rights of its folder: an owner-only access
  // list is not set, as the folder's rights already decide who may read
  // what is in it. False when it cannot be opened for writing.
  bool Create(const std::string &path);
  bool IsOpen() const { return handle_ != kNone; }
  // A regular file, which can be written at any offset; a device or a pipe
  // is written from one end to the other only.
  bool Positionable() const { return positionable_; }
  // All of bytes at offset in a positionable file, else after what was
  // written before. False when not all of them could be written.
  bool WriteAt(uint64_t offset, std::string_view bytes);
  // Cuts the file to size bytes.
  bool Truncate(uint64_t size);
  void Close();
  // The system's error of the last write that failed (a full disk among
  // them), so that the host can be told why; 0 before any failed.
  int WriteError() const { return writeError_; }

 private:
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t handle_ = kNone;
  bool positionable_ = false;
  int writeError_ = 0;
};

}  // namespace vantrel::platform
