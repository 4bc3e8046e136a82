// Cuts received bytes into lines. Scales accept CR LF and a lone LF as line
// end (the command-file interface sends LF-ended lines).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel::sim {

inline constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;

class LineReader {
 public:
  // Appends bytes; complete lines are then taken with Next.
  void Feed(std::string_view bytes) { pending_.append(bytes); }
  // Takes the next complete line without its line end; false when none.
  bool Next(std::string &line);
  // A line longer than kMaxLineBytes is still waiting for its end.
  bool Overlong() const { return pending_.size() - start_ > kMaxLineBytes; }

 private:
  std::string pending_;
  std::size_t start_ = 0;
  std::size_t scanned_ = 0;
};

}  // namespace vantrel::sim
