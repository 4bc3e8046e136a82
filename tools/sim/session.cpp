#include "session.h"

#include <algorithm>

#include "protocol/codec.h"

namespace vantrel::sim {
namespace {

bool IsKnownCode(std::string_view code) {
  static constexpr std::string_view kCodes[] = {"BAR", "INF", "PLU", "CLS", "DEP", "UNT",
                                                "SCP", "TR1", "TC1", "TS1", "REP", "LAB",
                                                "FNT", "BMP", "TIM", "RWS", "RWT", "PAS"};
  for (std::string_view known : kCodes) {
    if (code == known) return true;
  }
  return false;
}

// The first count fields of a line as SplitFields gives them (fewer when
// the line has fewer): cut after its count-th TAB, a line splits the same
// up to there. A record line of a download needs its code and its key
// only, not the sixty fields of a PLU record.
void SplitFirstFields(std::string_view line, std::size_t count,
                      std::vector<std::string_view> &out) {
  std::size_t end = 0;
  for (std::size_t n = 0; n < count; ++n) {
    std::size_t tab = line.find(kTab, end);
    if (tab == std::string_view::npos) {
      end = line.size();
      break;
    }
    end = tab + 1;
  }
  SplitFields(line.substr(0, end), kTab, out);
}

}  // namespace

Session::Session(Scale &scale, Logger &log, std::string who, std::function<void()> onChange)
    : scale_(scale), log_(log), who_(std::move(who)), onChange_(std::move(onChange)) {}

Reply Session::Handle(std::string_view line) {
  Reply reply;
  // One vector for every line of the connection: a download of many
  // records costs no allocation per line for its fields.
  std::vector<std::string_view> &fields = fields_;
  if (downloading_) {
    // A command inside a download (one given up on) reads three fields.
    SplitFirstFields(line, std::max<std::size_t>(3, FieldsForKey(downloadCode_)), fields);
  } else {
    SplitFields(line, kTab, fields);
  }
  if (fields.empty()) return reply;
  if (downloading_) {
    DownloadLine(line, fields, reply);
    return reply;
  }
  Command(line, fields, reply);
  return reply;
}

void Session::Command(std::string_view line, const std::vector<std::string_view> &fields,
                      Reply &reply) {
  std::string_view verb = fields[0];
  std::string_view code = fields.size() > 1 ? fields[1] : std::string_view{};
  std::string_view arg = fields.size() > 2 ? fields[2] : std::string_view{};
  if (verb == "DWL" && !code.empty()) {
    if (!IsKnownCode(code))
      log_.Note(who_, "download of " + std::string(code) + " kept as a custom table");
    downloading_ = true;
    downloadCode_ = code;
    groups_.clear();
    groupOpen_ = false;
    return;
  }
  if (verb == "UPL" && code == "END") return;
  if (verb == "UPL" && !code.empty()) {
    reply.upload = true;
    if (!wholeLineEnd_.empty() && (reply.text = scale_.UploadText(code, wholeLineEnd_))) return;
    reply.lines = scale_.Upload(code, arg);
    reply.lines.push_back(LineBuilder("END", code).Take());
    return;
  }
  if (verb == "CLR" && code == "END") {
    if (!clearPending_) return;
    clearPending_ = false;
    scale_.Clear(clearCode_, clearCount_);
    Changed();
    return;
  }
  if (verb == "CLR" && !code.empty()) {
    clearPending_ = true;
    clearCode_ = code;
    clearCount_ = arg;
    return;
  }
  if (verb == "END") return;
  log_.Note(who_, "ignored: " + MaskSecrets(line));
}

void Session::DownloadLine(std::string_view line, const std::vector<std::string_view> &fields,
                           Reply &reply) {
  std::string_view code = fields[0];
  if (code == "END") {
    EndDownload();
    return;
  }
  if (code == downloadCode_) {
    // Built in place: a list of one line would copy the line once more.
    Group &group = groups_.emplace_back();
    group.key = KeyOf(downloadCode_, fields);
    group.lines.emplace_back(line);
    groupOpen_ = true;
    return;
  }
  if (groupOpen_ && ContinuesGroup(downloadCode_, code)) {
    groups_.back().lines.emplace_back(line);
    groupOpen_ = code != "LAE" && code != "REE";
    return;
  }
  if (code == "DWL" || code == "UPL" || code == "CLR") {
    // The host gave up on the download (its send failed) and went on.
    log_.Note(who_, "download of " + downloadCode_ + " abandoned without END");
    downloading_ = false;
    Command(line, fields, reply);
    return;
  }
  // A saved information block carries its INA line for answer files only.
  if (downloadCode_ == "INF" && code == "INA") return;
  log_.Note(who_, "ignored in download of " + downloadCode_ + ": " + MaskSecrets(line));
}

void Session::EndDownload() {
  downloading_ = false;
  if (corruption_.Applies(downloadCode_) && !groups_.empty()) {
    Group &first = groups_.front();
    first.lines.front() = CorruptLine(first.lines.front(), corruption_);
    first.key = KeyOf(downloadCode_, first.lines.front());
    log_.Note(who_, "stored " + downloadCode_ + " " + first.key + " with " + corruption_.field +
                        " changed on purpose");
  }
  scale_.ApplyDownload(downloadCode_, std::move(groups_));
  groups_.clear();
  Changed();
}

void Session::Changed() {
  if (onChange_) onChange_();
}

}  // namespace vantrel::sim
