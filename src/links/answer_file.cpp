#include "links/answer_file.h"

#include <vector>

#include "platform/file_read.h"
#include "protocol/codec.h"

namespace vantrel {

bool AnswerFile::Open(const char *path) {
  if (!path || !platform::ReadFileWhole(path, bytes_)) return false;
  open_ = true;
  Rewind();
  return true;
}

void AnswerFile::Rewind() {
  // A fresh reader drops any half-read position, which is why bytes_ is kept and fed again whole.
  lines_ = LfLineReader(kUnboundedLine);
  lines_.Feed(bytes_);
  atEnd_ = false;
}

bool AnswerFile::ReadLine(std::string &line) {
  if (!open_) return false;
  atEnd_ = !lines_.Next(line);
  return !atEnd_;
}

bool AnswerFile::FindBlock(std::string_view code) {
  Rewind();
  std::string line;
  std::vector<std::string_view> fields;
  while (ReadLine(line)) {
    SplitFields(line, kTab, fields);
    // Whole fields are compared, so a code that merely begins with the wanted one does not match.
    if (fields.size() >= 2 && fields[0] == "DWL" && fields[1] == code) return true;
  }
  return false;
}

}  // namespace vantrel
