#include "links/flow_trace.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

namespace vantrel {

namespace {

TraceSink &TheFlowTraceSink() {
  static TraceSink sink;
  return sink;
}

// Window runs trace from one thread per scale: the lock keeps their lines
// whole on standard output, hands a host's handler one line at a time, and
// keeps a change of handler from racing a line on its way.
std::mutex &TheFlowTraceLock() {
  static std::mutex lock;
  return lock;
}

template <typename... Args>
void Emit(const char *format, Args... args) {
  char buf[256];
  int n = std::snprintf(buf, sizeof buf, format, args...);
  if (n < 0) return;
  std::lock_guard<std::mutex> hold(TheFlowTraceLock());
  if (TheFlowTraceSink()) {
    TheFlowTraceSink()(std::string(buf));
  } else {
    std::fputs(buf, stdout);
  }
}

int AsInt(std::size_t v) { return static_cast<int>(v); }

}  // namespace

void SetFlowTraceSink(TraceSink sink) {
  std::lock_guard<std::mutex> hold(TheFlowTraceLock());
  TheFlowTraceSink() = std::move(sink);
}

// A text of several lines (the batch front-ends send those) is secret when
// any of its lines is a password line.
bool IsSecretLine(std::string_view line) {
  return line.substr(0, 4) == "PAS\t" || line.find("\nPAS\t") != std::string_view::npos;
}

std::string TraceText(std::string_view line, bool secret) {
  if (secret) return "PAS\t******";
  std::string shown(line.substr(0, 10));
  // %s stops at a zero byte, as the text would be shown anyway.
  return shown.substr(0, shown.find('\0'));
}

void TraceRequest(int attempt, int sendResult) {
  Emit("TxAllowedReq [%d][%d]\n", attempt, sendResult);
}

void TraceReplyByte(int receiveResult, std::size_t position, unsigned byte) {
  Emit("TxAllowedRecv [%d][%d][%x]\n", receiveResult, AsInt(position), byte);
}

void TraceAllowance(int32_t digitCount, int32_t allowance) {
  Emit("Set TxAllowed [%d] [%d]\n", digitCount, allowance);
}

void TraceLine(std::size_t length, std::string_view shownLine, std::size_t escapedLength,
               std::string_view shownEscaped) {
  std::string a(shownLine), b(shownEscaped);
  Emit("m_buffer_t [%d] [%10.10s] [%d][%10.10s]\n", AsInt(length), a.c_str(), AsInt(escapedLength),
       b.c_str());
}

void TraceChunk(int sendResult, std::size_t chunk, std::string_view shownChunk) {
  std::string c(shownChunk);
  Emit("send [%d][%d][%10.10s]\n", sendResult, AsInt(chunk), c.c_str());
}

void TraceCount(std::size_t remaining, std::size_t chunk, int32_t txAllowed, int32_t sendCount) {
  Emit("count len:[%d] count:[%d] TxAllowed:[%d] SendCount:[%d]\n", AsInt(remaining), AsInt(chunk),
       txAllowed, sendCount);
}

}  // namespace vantrel
