/*
 * Appends trace entries to a file, one line each: who, direction, text. Write masks before it
 * escapes, because MaskSecrets splits at real tabs, which Printable turns into visible escapes.
 */
#include "log.h"

#include "protocol/codec.h"

namespace vantrel::sim {

bool Logger::Open(const std::string &path) {
  if (path.empty()) return true;
  // Append mode keeps the entries of earlier runs.
  file_.reset(std::fopen(path.c_str(), "ab"));
  return file_ != nullptr;
}

void Logger::Write(std::string_view who, std::string_view dir, std::string_view text) {
  if (!file_) return;
  std::string entry;
  entry.append(who).append(" ").append(dir).append(" ").append(Printable(MaskSecrets(text)));
  entry.push_back('\n');
  // Taken only once the entry is built, so threads wait for each other just for the write, and
  // entries never mix.
  std::lock_guard lock(mutex_);
  std::fwrite(entry.data(), 1, entry.size(), file_.get());
  std::fflush(file_.get());
}

std::string MaskSecrets(std::string_view line) {
  std::vector<std::string_view> fields = SplitFields(line, kTab);
  if (fields.empty() || fields[0] != "PAS") return std::string(line);
  std::string masked = "PAS\t";
  if (fields.size() > 1) masked.append(fields[1]).append("\t");
  // The mask has a fixed width, so it does not give away the password's length; further fields are
  // dropped.
  if (fields.size() > 2) masked.append("****\t");
  return masked;
}

std::string Printable(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    // As a signed char, a byte from 0x80 up would be negative and pass for a control byte.
    // Unsigned, it is copied unchanged, while ESC becomes \x1b.
    auto b = static_cast<unsigned char>(c);
    if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\\') out += "\\\\";
    else if (b < 0x20 || b == 0x7f)
      out.append("\\x").append(1, kHex[b >> 4]).append(1, kHex[b & 15]);
    else out.push_back(c);
  }
  return out;
}

}  // namespace vantrel::sim
