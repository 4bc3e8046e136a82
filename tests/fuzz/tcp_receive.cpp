// Feeds arbitrary bytes, as a scale would send them, to the TCP link's line
// readers and to the allowance reply: nothing may crash, no line handed out
// holds a CR LF, the plain reader keeps every byte it was given, and one
// that receives in place (in pieces of a few bytes, as TCP does into its
// buffer) hands out the same lines.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "links/allowance_reply.h"
#include "protocol/line_reader.h"

namespace {

using namespace vantrel;

// The first byte picks where the input is cut into two fragments.
void Readers(std::string_view input) {
  if (input.empty()) return;
  std::size_t cut = static_cast<unsigned char>(input[0]) % input.size();
  std::string_view body = input.substr(1);
  cut = cut > body.size() ? body.size() : cut;
  CrLfLineReader plain;
  CrLfLineReader inPlace(3);
  EscapedLineReader escaped;
  std::string line;
  std::string_view view;
  std::vector<std::string> plainLines, inPlaceLines;
  std::size_t plainBytes = 0;
  const std::size_t piece = 1 + cut % 7;
  for (std::string_view part : {body.substr(0, cut), body.substr(cut)}) {
    plain.Feed(part);
    escaped.Feed(part);
    for (std::string_view rest = part; !rest.empty();) {
      std::size_t n = rest.size() < piece ? rest.size() : piece;
      std::memcpy(inPlace.Space(n), rest.data(), n);
      inPlace.Commit(n);
      rest.remove_prefix(n);
      while (inPlace.NextView(view)) inPlaceLines.emplace_back(view);
    }
    while (plain.Next(line)) {
      if (line.find("\r\n") != std::string::npos) __builtin_trap();
      plainBytes += line.size() + 2;
      plainLines.push_back(line);
    }
    while (escaped.Next(line)) {
      if (line.find("\r\n") != std::string::npos) __builtin_trap();
    }
  }
  if (plainBytes + plain.PendingBytes() != body.size()) __builtin_trap();
  if (inPlaceLines != plainLines || inPlace.PendingBytes() != plain.PendingBytes())
    __builtin_trap();
  escaped.TakeRaw();
}

void Reply(std::string_view input) {
  AllowanceReply reply;
  for (char c : input) {
    if (reply.Feed(c) != AllowanceReply::Step::NeedMore) reply.Reset();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string_view input(reinterpret_cast<const char *>(data), size);
  Readers(input);
  Reply(input);
  return 0;
}
