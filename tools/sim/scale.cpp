/*
 * Keeps the data of one scale and turns it back into protocol lines. Downloads of most codes go
 * into a table per code, while TIM and INF change the clock and the information texts instead.
 * Uploads, clears and the saved script read or change the same data, so the public methods that
 * touch it take mutex_, and the private helpers rely on their caller holding it.
 */
#include "scale.h"

#include "log.h"
#include "protocol/codec.h"
#include "vantrel/version.h"

namespace vantrel::sim {
namespace {

constexpr std::string_view kModel = "VANTREL-SIM";
constexpr std::string_view kVersion = VANTREL_VERSION_STRING;

// Frames the lines as one download: for code PLU a DWL line naming PLU, the record lines, then an
// END line naming PLU.
void AppendBlock(std::string &out, std::string_view code, const std::vector<std::string> &lines) {
  out.append("DWL\t").append(code).append("\t\r\n");
  for (const std::string &line : lines) out.append(line).append("\r\n");
  out.append("END\t").append(code).append("\t\r\n");
}

}  // namespace

Scale::Scale(ScaleIdentity identity) : identity_(std::move(identity)) {
  info_.text1 = identity_.name;
  info_.text2 = "SIM";
  // Only the starting value: an INF download can replace info_.number, while identity_.number
  // stays fixed.
  info_.number = std::to_string(identity_.number);
}

void Scale::ApplyDownload(std::string_view code, std::vector<Group> groups) {
  std::lock_guard lock(mutex_);
  if (code == "TIM" || code == "INF") {
    for (Group &group : groups) {
      if (code == "TIM") {
        // Each group must hold at least one line. If several groups arrive, the last one decides.
        SetClock(group.lines.front());
      } else {
        SetInfo(group.lines.front());
      }
    }
    return;
  }
  // A download without groups leaves the stored table as it is and creates none.
  if (groups.empty()) return;
  tables_.try_emplace(std::string(code)).first->second.PutAll(std::move(groups));
}

std::vector<std::string> Scale::Upload(std::string_view code, std::string_view arg) const {
  std::lock_guard lock(mutex_);
  // The INA line comes first and is built fresh, as it is never stored.
  if (code == "INF") return {InaLine(), InfoLine()};
  if (code == "TIM") return {ClockLine()};
  // Passwords go to the scale only.
  if (code == "PAS") return {};
  if (code == "RWS" || code == "RWT") return NumberedLines(code, arg);
  std::vector<std::string> lines;
  auto table = tables_.find(code);
  if (table == tables_.end()) return lines;
  for (const Group &group : table->second.Groups())
    lines.insert(lines.end(), group.lines.begin(), group.lines.end());
  return lines;
}

// The shared pointer keeps the text alive for a caller still sending it after the lock is
// released. On null the caller has to turn to Upload.
std::shared_ptr<const std::string> Scale::UploadText(std::string_view code,
                                                     std::string_view lineEnd) const {
  if (code == "INF" || code == "TIM" || code == "PAS" || code == "RWS" || code == "RWT")
    return nullptr;
  std::lock_guard lock(mutex_);
  auto table = tables_.find(code);
  if (table == tables_.end() || table->second.Empty()) return nullptr;
  return table->second.AnswerText(code, lineEnd);
}

// mutex_ is not recursive, so locking it again here would hang Upload.
std::vector<std::string> Scale::NumberedLines(std::string_view code, std::string_view arg) const {
  std::vector<std::string> lines;
  auto table = tables_.find(code);
  if (table == tables_.end()) return lines;
  int32_t wanted = ReadDecimal(arg, 0);
  for (const Group &group : table->second.Groups()) {
    // The two fallbacks differ so that an unreadable key, read as INT32_MIN, does not match an
    // unreadable argument, read as 0.
    if (ReadDecimal(group.key, INT32_MIN) == wanted)
      lines.insert(lines.end(), group.lines.begin(), group.lines.end());
  }
  return lines;
}

// Only REP and TS1 with a positive count are cleared in part; otherwise the whole table is
// emptied. Clock and information texts are in no table and stay.
void Scale::Clear(std::string_view code, std::string_view count) {
  std::lock_guard lock(mutex_);
  auto table = tables_.find(code);
  if (table == tables_.end()) return;
  // The count travels unsigned, so -1 arrives out of range and reads as 0.
  int32_t n = ReadDecimal(count, 0);
  if ((code == "REP" || code == "TS1") && n > 0) {
    table->second.RemoveUpTo(code, n);
    return;
  }
  table->second.Clear();
}

// Stores the distance to the system clock rather than a time, so the scale's clock keeps running.
// Year 24 and month 3 become tm_year 124 and tm_mon 2, March 2024.
void Scale::SetClock(std::string_view timLine) {
  std::time_t now = std::time(nullptr) + clockOffset_;
  std::tm tm{};
  localtime_r(&now, &tm);
  std::vector<std::string_view> f = SplitFields(timLine, kTab);
  int *parts[] = {&tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min, &tm.tm_sec};
  int bias[] = {100, -1, 0, 0, 0, 0};  // wire year is year - 2000, month 1-based
  // Field 0 is the code TIM. Fields missing at the end keep the scale's current value.
  for (std::size_t i = 0; i < 6 && i + 1 < f.size(); ++i)
    *parts[i] = ReadDecimal(f[i + 1], 0) + bias[i];
  // Lets mktime work out daylight saving time for the new date instead of reusing today's setting.
  tm.tm_isdst = -1;
  std::time_t wanted = std::mktime(&tm);
  if (wanted == static_cast<std::time_t>(-1)) return;
  clockOffset_ = wanted - std::time(nullptr);
  clockSet_ = true;
}

std::string Scale::ClockLine() const {
  std::time_t now = std::time(nullptr) + clockOffset_;
  std::tm tm{};
  localtime_r(&now, &tm);
  LineBuilder line("TIM");
  line.Signed(tm.tm_year - 100).Signed(tm.tm_mon + 1).Signed(tm.tm_mday);
  line.Signed(tm.tm_hour).Signed(tm.tm_min).Signed(tm.tm_sec);
  return line.Take();
}

// Missing fields keep their old text, and a fourth text is not taken over, so text3 stays empty.
void Scale::SetInfo(std::string_view infLine) {
  std::vector<std::string_view> f = SplitFields(infLine, kTab);
  if (f.size() > 1) info_.text1 = f[1];
  if (f.size() > 2) info_.text2 = f[2];
  if (f.size() > 3) info_.number = f[3];
  infoSet_ = true;
}

std::string Scale::InfoLine() const {
  return LineBuilder("INF")
      .Field(info_.text1)
      .Field(info_.text2)
      .Field(info_.number)
      .Field(info_.text3)
      .Take();
}

std::string Scale::InaLine() const {
  return LineBuilder("INA").Field(kModel).Field(kVersion).Signed(identity_.connectType).Take();
}

// Tables come out in the order of their codes, since the map is sorted.
std::string Scale::Script(bool maskSecrets) const {
  std::lock_guard lock(mutex_);
  std::string out = "ECS\tVER\t100\t\r\n";
  for (const auto &[code, table] : tables_) {
    if (table.Empty()) continue;
    std::vector<std::string> lines;
    for (const Group &group : table.Groups()) {
      for (const std::string &line : group.lines)
        lines.push_back(maskSecrets ? MaskSecrets(line) : line);
    }
    AppendBlock(out, code, lines);
  }
  // The INA line rides along so that a saved state answers an information
  // upload in full; loading skips it.
  if (infoSet_) AppendBlock(out, "INF", {InaLine(), InfoLine()});
  // Writes the scale's time at this moment, not the offset.
  if (clockSet_) AppendBlock(out, "TIM", {ClockLine()});
  out.append("END\tECS\t\r\n");
  return out;
}

}  // namespace vantrel::sim
