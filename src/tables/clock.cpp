#include "tables/clock.h"

#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "protocol/codec.h"
#include "protocol/transfer.h"

namespace vantrel {

namespace {

constexpr int32_t kYearBase = 2000;

// No range checks either way; extreme values wrap instead of overflowing.
int32_t ShiftYear(int32_t year, int32_t by) {
  // The sum is formed in 64 bits and then narrowed: 2147483647 + 2000 gives -2147481649.
  return static_cast<int32_t>(static_cast<int64_t>(year) + by);
}

void TakeTimeLine(TimeRecord &t, const std::vector<std::string_view> &f) {
  if (f[0] != "TIM") return;
  int32_t *slots[] = {&t.Year, &t.Month, &t.Day, &t.Hour, &t.Minute, &t.Second};
  for (std::size_t i = 0; i < 6 && i + 1 < f.size(); ++i) *slots[i] = ReadDecimal(f[i + 1], 0);
  // Shifted only when a year arrived: 24 becomes 2024, while a line without fields keeps the
  // prefilled local year, which is already complete.
  if (f.size() > 1) t.Year = ShiftYear(t.Year, kYearBase);
}

}  // namespace

void InitTime(TimeRecord &time) {
  platform::LocalTime now = platform::Now();
  time = {now.year, now.month, now.day, now.hour, now.minute, now.second};
}

bool DownloadTime(CClient &link, const TimeRecord &time) {
  LineBuilder line("TIM");
  line.Signed(ShiftYear(time.Year, -kYearBase))
      .Signed(time.Month)
      .Signed(time.Day)
      .Signed(time.Hour)
      .Signed(time.Minute)
      .Signed(time.Second);
  return DownloadLine(link, "TIM", line.Line());
}

bool UploadTime(CClient &link, TimeRecord &time) {
  if (!SendFixedLine(link, CommandLine("UPL", "TIM"))) return false;
  InitTime(time);
  return ReceiveUpload(link, {"TIM"},
                       [&](const std::vector<std::string_view> &f) { TakeTimeLine(time, f); });
}

}  // namespace vantrel
