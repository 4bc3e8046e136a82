// The simulator's trace: every line in and out, and notable events.
// Passwords never reach the file in the clear.
#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace vantrel::sim {

class Logger {
 public:
  Logger() = default;
  // An empty path logs nothing. False when the file cannot be opened.
  bool Open(const std::string &path);
  // False when nothing is logged, so callers can skip building entries.
  bool Enabled() const { return file_ != nullptr; }

  void Received(std::string_view who, std::string_view line) { Write(who, "<", line); }
  void Sent(std::string_view who, std::string_view line) { Write(who, ">", line); }
  void Note(std::string_view who, std::string_view text) { Write(who, "-", text); }

 private:
  void Write(std::string_view who, std::string_view dir, std::string_view text);

  struct Closer {
    void operator()(std::FILE *f) const { std::fclose(f); }
  };
  std::mutex mutex_;
  std::unique_ptr<std::FILE, Closer> file_;
};

// A line as it may be shown: a PAS record keeps its code and number only.
std::string MaskSecrets(std::string_view line);
// Control bytes and backslashes as escapes, so a log line stays one line.
std::string Printable(std::string_view bytes);

}  // namespace vantrel::sim
