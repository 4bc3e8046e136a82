#include "protocol/line_reader.h"

#include <algorithm>
#include <cstring>

namespace vantrel {

bool BufferedLineReader::NextView(std::string_view &line) {
  if (LineTooLong()) return false;
  const char *data = buffer_.get();
  std::size_t end = scan_;
  for (;;) {
    const void *found =
        end < size_ ? std::memchr(data + end, ends_ == Ends::CrLf ? '\r' : '\n', size_ - end)
                    : nullptr;
    if (found == nullptr) {
      // A CR in the last byte may pair with the next fragment's LF.
      scan_ = ends_ == Ends::CrLf && size_ > start_ ? size_ - 1 : size_;
      return false;
    }
    end = static_cast<std::size_t>(static_cast<const char *>(found) - data);
    if (ends_ == Ends::Lf) break;
    if (end + 1 >= size_) {
      scan_ = end;
      return false;
    }
    if (data[end + 1] == '\n') break;
    ++end;  // a lone CR is data
  }
  std::size_t next = end + (ends_ == Ends::CrLf ? 2 : 1);
  if (ends_ == Ends::Lf && end > start_ && data[end - 1] == '\r') --end;
  if (end - start_ > Bound()) {
    SetOverlong(true);
    return false;
  }
  line = std::string_view(data + start_, end - start_);
  start_ = scan_ = next;
  return true;
}

bool BufferedLineReader::Next(std::string &line) {
  std::string_view view;
  if (!NextView(view)) return false;
  line.assign(view);
  return true;
}

std::string BufferedLineReader::TakeRaw() {
  std::string raw(buffer_.get() + start_, size_ - start_);
  size_ = start_ = scan_ = 0;
  SetOverlong(false);
  return raw;
}

// Only asked when no complete line is held: then everything held is the
// line being received, and a CR at its end may be the first byte of its end.
std::size_t BufferedLineReader::UnfinishedLineBytes() const {
  const std::size_t held = size_ - start_;
  return held > 0 && buffer_[size_ - 1] == '\r' ? held - 1 : held;
}

void BufferedLineReader::Feed(std::string_view bytes) {
  if (bytes.empty()) return;
  std::memcpy(Space(bytes.size()), bytes.data(), bytes.size());
  Commit(bytes.size());
}

// What was handed out is dropped here, when room is asked for, so that the
// lines handed out before stay valid until then. Only the unfinished tail
// moves, once per call at most.
char *BufferedLineReader::Space(std::size_t bytes) {
  if (start_ > 0 && size_ + bytes > room_) {
    std::memmove(buffer_.get(), buffer_.get() + start_, size_ - start_);
    size_ -= start_;
    scan_ -= start_;
    start_ = 0;
  }
  if (size_ + bytes > room_) {
    const std::size_t room = std::max(size_ + bytes, 2 * room_);
    auto grown = std::make_unique_for_overwrite<char[]>(room);
    if (size_ > 0) std::memcpy(grown.get(), buffer_.get(), size_);
    buffer_ = std::move(grown);
    room_ = room;
  }
  return buffer_.get() + size_;
}

void EscapedLineReader::Feed(std::string_view bytes) {
  if (tooLong_) return;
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
    // The waiting backslash was data and closes any open pair, while c is still handled below:
    // after backslash CR, two backslashes and an LF give the line "\", ended by the second
    // backslash with the LF.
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

// A line over the bound ends the reading: the lines before it are still
// handed out, nothing after it.
void EscapedLineReader::EndLine() {
  if (current_.size() > Bound()) tooLong_ = true;
  if (!tooLong_) lines_.push_back(std::move(current_));
  current_.clear();
}

bool EscapedLineReader::Next(std::string &line) {
  if (lines_.empty()) {
    if (tooLong_) SetOverlong(true);
    return false;
  }
  line = std::move(lines_.front());
  lines_.pop_front();
  return true;
}

// A backslash waiting for its next byte, or a CR at the end, may begin the
// line's end.
std::size_t EscapedLineReader::UnfinishedLineBytes() const {
  return !current_.empty() && current_.back() == '\r' ? current_.size() - 1 : current_.size();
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
  backslash_ = afterEscapedCr_ = tooLong_ = false;
  SetOverlong(false);
  return raw;
}

void ForEachTextLine(std::string_view text, const std::function<void(const TextLine &)> &onLine) {
  LfLineReader reader(kUnboundedLine);
  reader.Feed(text);
  std::size_t at = 0;
  std::string_view line;
  while (reader.NextView(line)) {
    // The reader drops the LF and at most one CR before it.
    const std::size_t endBytes = text[at + line.size()] == '\r' ? 2 : 1;
    onLine({text.substr(at, line.size()), text.substr(at + line.size(), endBytes)});
    at += line.size() + endBytes;
  }
  if (at < text.size()) onLine({text.substr(at), {}});
}

void ForEachStreamLine(std::string_view text, const std::function<void(std::string_view)> &onLine) {
  ForEachTextLine(text, [&](const TextLine &line) {
    std::string_view t = line.text;
    if (line.end.empty() && t.ends_with('\r')) t.remove_suffix(1);
    onLine(t);
  });
}

}  // namespace vantrel
