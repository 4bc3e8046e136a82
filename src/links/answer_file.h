// The answer file of a script-file link: the lines a scale would send,
// kept as download blocks ("DWL", code, record lines, "END").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "protocol/line_reader.h"

namespace vantrel {

// Reads the file whole when the link opens, so that a script file that is
// the same file cannot truncate the answers away underneath us; the link
// then answers from what the file held before the script replaced it.
//
// Lines are read up to LF. A CR right before the LF belongs to the line end
// (CR LF arrives as LF, as a text stream on the scale's side of the world
// reads it); a lone CR elsewhere is an ordinary byte.
class AnswerFile {
 public:
  bool Open(const char *path);
  bool IsOpen() const { return open_; }

  // Back to the first line, end-of-file state cleared.
  void Rewind();
  // The next complete line without its line end. False at the end of the
  // file, also for a last line without a line end, which is never delivered.
  bool ReadLine(std::string &line);
  // Whether the last read stopped at a line end rather than the file's end.
  bool Good() const { return open_ && !atEnd_; }

  // Moves to just after the first line "DWL", TAB, code (further fields
  // allowed), searching from the start of the file.
  bool FindBlock(std::string_view code);

 private:
  std::string bytes_;
  LfLineReader lines_{kUnboundedLine};
  bool open_ = false;
  bool atEnd_ = false;
};

}  // namespace vantrel
