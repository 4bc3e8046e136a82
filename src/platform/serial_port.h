// A serial port held exclusively, with every read and write bounded in time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vantrel::platform {

// Line settings in the scale hosts' encoding: stop bits 0 = one, 1 = one and
// a half, 2 = two; parity 0 = none, 1 = odd, 2 = even, 3 = mark, 4 = space;
// byte size in bits. The driver queue sizes are a recommendation to drivers
// that take one and are ignored elsewhere.
struct SerialSettings {
  int32_t baudRate;
  int32_t stopBits;
  int32_t parity;
  int32_t byteSize;
  int32_t inQueueSize = 0;
  int32_t outQueueSize = 0;
};

// The operating system's handle of an open port, whatever its kind.
using SerialHandle = std::intptr_t;

// The device path of numbered port n, counting from 1 as hosts do; empty
// when n names no port.
std::string SerialPortPath(int32_t port);

class SerialPort {
 public:
  // Opens the device for reading and writing, takes it exclusively, puts it
  // into raw mode with XON/XOFF in both directions and applies the settings.
  // Null when the device cannot be opened, is held by someone else, or the
  // settings cannot be expressed.
  static std::unique_ptr<SerialPort> Open(const std::string &path, const SerialSettings &settings);

  ~SerialPort();
  SerialPort(const SerialPort &) = delete;
  SerialPort &operator=(const SerialPort &) = delete;

  // Writes every byte, waiting for the port as needed, but for no longer than
  // timeoutMs in all (0 or less: no waiting). False when the time ran out or
  // the port failed, whatever part of the bytes went out.
  bool WriteAll(std::string_view bytes, int32_t timeoutMs);
  // Reads exactly one byte, waiting at most timeoutMs (0 or less: no
  // waiting). False on time-out or failure.
  bool ReadByte(char &byte, int32_t timeoutMs);

 private:
  explicit SerialPort(SerialHandle h) : handle_(h) {}
  SerialHandle handle_;
  // The time-outs last handed to a driver that keeps them per port rather
  // than per call; -1 until the first call. Ports that take a time-out with
  // every call leave them unused.
  [[maybe_unused]] int32_t readTimeoutSet = -1;
  [[maybe_unused]] int32_t writeTimeoutSet = -1;
};

}  // namespace vantrel::platform
