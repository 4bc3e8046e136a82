#include "protocol/line_reader.h"

namespace vantrel {

bool BufferedLineReader::Next(std::string &line) {
  std::size_t end = ends_ == Ends::CrLf ? buffer_.find("\r\n", scan_) : buffer_.find('\n', scan_);
  if (end == std::string::npos) {
    // A CR in the last byte may pair with the next fragment's LF.
    if (buffer_.size() > start_) scan_ = ends_ == Ends::CrLf ? buffer_.size() - 1 : buffer_.size();
    return false;
  }
  std::size_t next = end + (ends_ == Ends::CrLf ? 2 : 1);
  if (ends_ == Ends::Lf && end > start_ && buffer_[end - 1] == '\r') --end;
  line.assign(buffer_, start_, end - start_);
  start_ = next;
  scan_ = start_;
  Compact();
  return true;
}

std::string BufferedLineReader::TakeRaw() {
  std::string raw = buffer_.substr(start_);
  buffer_.clear();
  start_ = scan_ = 0;
  return raw;
}

// Handed-out bytes are dropped in bulk rather than per line, so many short
// lines in one fragment cost no repeated moves of the rest.
void BufferedLineReader::Compact() {
  if (start_ == buffer_.size()) {
    buffer_.clear();
    start_ = scan_ = 0;
  } else if (start_ > 4096 && start_ * 2 > buffer_.size()) {
    buffer_.erase(0, start_);
    scan_ -= start_;
    start_ = 0;
  }
}

void EscapedLineReader::Feed(std::string_view bytes) {
  for (char c : bytes) Take(c);
}

void EscapedLineReader::Take(char c) {
  bool pairOpen = afterEscapedCr_;
  afterEscapedCr_ = false;
  if (backslash_) {
    backslash_ = false;
    if (c == '\r') {
      EndLine();
      afterEscapedCr_ = true;
      return;
    }
    if (c == '\n') {
      if (!pairOpen) EndLine();
      return;
    }
    current_.push_back('\\');
    pairOpen = false;
  }
  if (c == '\\') {
    backslash_ = true;
    afterEscapedCr_ = pairOpen;
    return;
  }
  if (c == '\n' && pairOpen) return;
  if (c == '\n' && !current_.empty() && current_.back() == '\r') {
    current_.pop_back();
    EndLine();
    return;
  }
  current_.push_back(c);
}

void EscapedLineReader::EndLine() {
  lines_.push_back(std::move(current_));
  current_.clear();
}

bool EscapedLineReader::Next(std::string &line) {
  if (lines_.empty()) return false;
  line = std::move(lines_.front());
  lines_.pop_front();
  return true;
}

std::string EscapedLineReader::TakeRaw() {
  std::string raw;
  for (const std::string &l : lines_) {
    raw.append(l);
    raw.append("\r\n");
  }
  raw.append(current_);
  if (backslash_) raw.push_back('\\');
  lines_.clear();
  current_.clear();
  backslash_ = afterEscapedCr_ = false;
  return raw;
}

}  // namespace vantrel
