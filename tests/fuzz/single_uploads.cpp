// Feeds arbitrary bytes as a scale's answer lines to the information,
// clock and RW uploads, on a link in step or out of step: no input may
// crash them, leave a text unterminated, or end an upload without its
// acknowledgement.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "tables/clock.h"
#include "tables/info.h"
#include "tables/rw_values.h"
#include "test_link.h"

namespace {

using vantrel::test::TestLink;

void Feed(TestLink &link, std::string_view input) {
  std::size_t start = 0;
  while (start < input.size()) {
    std::size_t end = input.find("\r\n", start);
    if (end == std::string_view::npos) end = input.size();
    link.Answer(std::string(input.substr(start, end - start)));
    start = end + 2;
  }
}

template <std::size_t N>
void CheckText(const char (&text)[N]) {
  if (!std::memchr(text, 0, N)) __builtin_trap();
}

// True uploads end with the acknowledgement, false ones never send it.
void CheckAck(const TestLink &link, bool ok) {
  bool acked = !link.sent.empty() && link.sent.back() == "UPL\tEND\t\r\n";
  if (ok != acked) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace vantrel;
  if (size == 0) return 0;
  // The first byte picks the upload and whether the link is out of step.
  const unsigned pick = data[0];
  std::string_view input(reinterpret_cast<const char *>(data) + 1, size - 1);
  TestLink link;
  link.exchange.outOfStep = (pick & 0x80) != 0;
  Feed(link, input);
  bool ok = false;
  switch (pick % 4) {
    case 0: {
      InfoRecord info;
      std::memset(&info, 0, sizeof info);
      ok = UploadInfo(link, info);
      CheckText(info.InaText1);
      CheckText(info.InaText2);
      CheckText(info.InfText1);
      CheckText(info.InfText2);
      CheckText(info.InfText3);
      break;
    }
    case 1: {
      TimeRecord time{};
      ok = UploadTime(link, time);
      break;
    }
    case 2: {
      int32_t value = 0;
      ok = UploadRWSpec(link, static_cast<int32_t>((pick >> 2) & 0x1F) - 16, value);
      break;
    }
    default: {
      char text[kRWTextSize];
      std::memset(text, 0, sizeof text);
      ok = UploadRWText(link, static_cast<int32_t>((pick >> 2) & 0x1F) - 16, text);
      CheckText(text);
      break;
    }
  }
  CheckAck(link, ok);
  return 0;
}
