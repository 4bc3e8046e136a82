#include "links/serial_client.h"

#include "platform/clock.h"
#include "protocol/line_reader.h"

namespace vantrel {

std::unique_ptr<CSerialClient> CSerialClient::Open(const std::string &path,
                                                   const SerialOptions &options) {
  auto port = platform::SerialPort::Open(path, options.settings);
  if (!port) return nullptr;
  return std::unique_ptr<CSerialClient>(new CSerialClient(std::move(port), options));
}

std::unique_ptr<CSerialClient> CSerialClient::OpenPort(int32_t port, const SerialOptions &options) {
  return Open(platform::SerialPortPath(port), options);
}

bool CSerialClient::SendLine(std::string_view line) {
  if (!IsOpen()) return false;
  if (exchange.DiscardDue()) DiscardReceived();
  int32_t wait = writeTimeoutMs_;
  if (exchange.deadline.Limits() && writeTimeoutMs_ > 0 &&
      (wait = exchange.deadline.TimeLeftMs(writeTimeoutMs_)) == 0) {
    exchange.CallOver();
    return false;
  }
  if (port_->WriteAll(line, wait)) return true;
  exchange.CallOver();
  return false;
}

// One byte, waiting no longer than the read time-out nor past the call's
// deadline.
bool CSerialClient::ReadByte(char &byte) {
  if (!exchange.deadline.Limits() || readTimeoutMs_ <= 0)
    return port_->ReadByte(byte, readTimeoutMs_);
  const int64_t start = platform::MonotonicMs();
  for (;;) {
    const int64_t spent = platform::MonotonicMs() - start;
    if (spent >= readTimeoutMs_) return false;
    const int32_t wait = exchange.deadline.WaitMs(static_cast<int32_t>(readTimeoutMs_ - spent));
    if (wait == 0) return false;
    if (port_->ReadByte(byte, wait)) return true;
  }
}

bool CSerialClient::ReceiveLine(std::string &line) {
  if (!IsOpen()) return false;
  // Byte by byte so that nothing after the line's CR LF is taken from the
  // port; a line cut off by the time-out is dropped with this reader.
  CrLfLineReader reader;
  char byte = 0;
  for (;;) {
    if (!ReadByte(byte)) {
      exchange.MarkTimedOut();
      exchange.CallOver();
      return false;
    }
    reader.Feed(std::string_view(&byte, 1));
    // A peer that never ends its line must not hold the caller for ever
    // nor grow the reader without limit.
    if (reader.Overlong()) return false;
    if (reader.Next(line)) return true;
  }
}

// Only what the port already holds: each read here is one that does not
// wait, and a device that keeps sending is left after a bound.
void CSerialClient::DiscardReceived() {
  if (!IsOpen()) return;
  char byte = 0;
  for (std::size_t dropped = 0; dropped <= kMaxPendingLineBytes; ++dropped) {
    if (!port_->ReadByte(byte, 0)) return;
  }
}

}  // namespace vantrel
