// A scale on a serial port: the protocol lines travel as raw bytes, flow
// controlled by the port driver's XON/XOFF and framed only by CR LF.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/serial_port.h"
#include "protocol/client.h"

namespace vantrel {

struct SerialOptions {
  platform::SerialSettings settings;
  int32_t readTimeoutMs;   // bounds each single byte of a receive
  int32_t writeTimeoutMs;  // bounds each send as a whole
};

class CSerialClient : public CClient, public LinkCapabilities {
 public:
  // Null when the device cannot be had (missing, in use elsewhere) or the
  // settings cannot be applied.
  static std::unique_ptr<CSerialClient> Open(const std::string &path, const SerialOptions &options);
  // The same for numbered port n, counting from 1 as hosts do (COM1 first).
  static std::unique_ptr<CSerialClient> OpenPort(int32_t port, const SerialOptions &options);

  bool SendLine(std::string_view line) override;
  // Downloads reach a serial port a line at a time (TakesRunsOfLines stays
  // false): the write time-out bounds one whole write, and a run of lines
  // at a slow baud rate would outlast it where each line alone does not.
  bool ReceiveLine(std::string &line) override;
  bool IsOpen() override { return port_ != nullptr; }
  LinkCapabilities &Capabilities() override { return *this; }

  bool HasScale() const override { return true; }
  void Abandon() override { port_.reset(); }
  int32_t WaitBoundMs() const override { return readTimeoutMs_ > 0 ? readTimeoutMs_ : 0; }

 private:
  CSerialClient(std::unique_ptr<platform::SerialPort> p, const SerialOptions &options)
      : port_(std::move(p)),
        readTimeoutMs_(options.readTimeoutMs),
        writeTimeoutMs_(options.writeTimeoutMs) {}

  bool ReadByte(char &byte);
  // Drops, without waiting, what the port already holds.
  void DiscardReceived();

  std::unique_ptr<platform::SerialPort> port_;
  int32_t readTimeoutMs_;
  int32_t writeTimeoutMs_;
};

}  // namespace vantrel
