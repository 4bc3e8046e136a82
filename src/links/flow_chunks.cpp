#include "links/flow_chunks.h"

namespace vantrel {

std::string DoubleEsc(std::string_view line) {
  std::string out;
  out.reserve(line.size() + 8);
  for (char c : line) {
    out.push_back(c);
    if (c == kEscByte) out.push_back(kEscByte);
  }
  return out;
}

namespace {

// Doubled ESC bytes come in runs of even length, so a cut splits a pair when
// the ESC run that ends just before it has odd length.
bool SplitsPair(std::string_view escaped, std::size_t cut) {
  if (cut >= escaped.size()) return false;
  std::size_t run = 0;
  for (std::size_t i = cut; i > 0 && escaped[i - 1] == kEscByte; --i) ++run;
  return run % 2 == 1;
}

}  // namespace

std::size_t NextChunk(std::string_view escaped, std::size_t position, int32_t txAllowed) {
  std::size_t chunk = escaped.size() - position;
  if (txAllowed >= 0 && chunk > static_cast<std::size_t>(txAllowed)) {
    chunk = static_cast<std::size_t>(txAllowed);
  }
  if (chunk > kMaxChunk) chunk = kMaxChunk;
  if (chunk > 0 && SplitsPair(escaped, position + chunk)) --chunk;
  return chunk;
}

}  // namespace vantrel
