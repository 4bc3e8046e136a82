#include "links/file_client.h"

#include <vector>

#include "platform/socket.h"
#include "protocol/codec.h"

namespace vantrel {

namespace {

constexpr std::string_view kHeader = "ECS\tVER\t100\t\r\n";
constexpr std::string_view kTrailer = "END\tECS\t\r\n";

bool EndsLine(std::string_view bytes) { return bytes.ends_with(kCrLf); }

// The first line of a byte string, CR LF included; the whole string when it
// holds no line end. The CR LF stays part of the last field when split,
// which none of the tests on the first two fields minds.
std::string_view FirstLine(std::string_view bytes) {
  std::size_t p = bytes.find(kCrLf);
  return p == std::string_view::npos ? bytes : bytes.substr(0, p + kCrLf.size());
}

// Whether SplitFields finds two fields or more: a TAB with a byte after it.
bool HasTwoFields(std::string_view bytes) {
  std::size_t tab = bytes.find(kTab);
  return tab != std::string_view::npos && tab + 1 < bytes.size();
}

bool IsUploadLine(const std::vector<std::string_view> &fields) {
  return fields.size() >= 2 && fields[0] == "UPL";
}

}  // namespace

CFileClient::CFileClient(const char *answerPath, const char *scriptPath) {
  if (answerPath) answer_.Open(answerPath);
  if (scriptPath) script_.Create(scriptPath);
  if (script_.IsOpen()) SendLine(kHeader);
}

CFileClient::~CFileClient() {
  FlushPending();
  if (!script_.IsOpen()) return;
  if (!script_.Positionable()) {
    Write(kTrailer);
  } else if (scriptFailed_) {
    // A write that failed half-way may have left part of its bytes: the
    // script ends with what was written whole, and its trailer if it fits.
    if (script_.Truncate(scriptEnd_)) script_.WriteAt(scriptEnd_, kTrailer);
  }
  script_.Close();
}

bool CFileClient::SendLine(std::string_view line) {
  if (!IsOpen()) return false;
  bool wholeLine = EndsLine(line) && FirstLine(line).size() == line.size();
  if (wholeLine && IsUploadLine(SplitFields(line, kTab))) {
    // Requests never come in pieces; whatever is pending is a line its
    // sender never ended, so it goes out first, in its place.
    bool flushed = FlushPending();
    return SendUnit(line) && flushed;
  }
  if (pending_.empty() && EndsLine(line)) return SendUnit(line);
  // Only a piece with a TAB can start a record line; one without is a line
  // without TAB, left out as such instead of glued in front of the next.
  if (pending_.empty() && line.find(kTab) == std::string_view::npos) return true;
  if (!script_.IsOpen()) {
    pending_.clear();
    return false;
  }
  pending_.append(line);
  if (!EndsLine(pending_)) return !scriptFailed_;
  std::string unit;
  unit.swap(pending_);
  return SendUnit(unit);
}

bool CFileClient::FlushPending() {
  if (pending_.empty()) return true;
  std::string rest;
  rest.swap(pending_);
  return SendUnit(rest);
}

bool CFileClient::SendUnit(std::string_view unit) {
  std::string_view first = FirstLine(unit);
  std::vector<std::string_view> fields = SplitFields(first, kTab);
  if (IsUploadLine(fields)) {
    bool ok = fields[1] == "END" ? Acknowledge() : Request(fields[1]);
    std::string_view rest = unit.substr(first.size());
    if (rest.empty()) return ok;
    return SendUnit(rest) && ok;
  }
  if (!HasTwoFields(unit)) return true;
  return Write(unit);
}

bool CFileClient::Acknowledge() {
  uploading_ = false;
  return answer_.Good();
}

bool CFileClient::Request(std::string_view code) {
  uploading_ = true;
  return answer_.FindBlock(code);
}

bool CFileClient::Write(std::string_view bytes) {
  if (!script_.IsOpen()) return false;
  if (!scriptFailed_) {
    if (!script_.Positionable()) {
      scriptFailed_ = !script_.WriteAt(0, bytes);
    } else {
      std::string withTrailer;
      withTrailer.reserve(bytes.size() + kTrailer.size());
      withTrailer.append(bytes).append(kTrailer);
      scriptFailed_ = !script_.WriteAt(scriptEnd_, withTrailer);
      if (!scriptFailed_) scriptEnd_ += bytes.size();
    }
  }
  // Every write after a failed one fails for the same reason, which the
  // host reads with KQ_GetLastError (ENOSPC for a full disk).
  if (scriptFailed_) platform::SetLastSocketError(script_.WriteError());
  return !scriptFailed_;
}

bool CFileClient::ReceiveLine(std::string &line) {
  if (!IsOpen() || !uploading_) return false;
  return answer_.ReadLine(line);
}

std::unique_ptr<CFileClient> OpenFileLink(const char *answerPath, const char *scriptPath) {
  auto link = std::make_unique<CFileClient>(answerPath, scriptPath);
  if (!link->IsOpen()) return nullptr;
  return link;
}

}  // namespace vantrel
