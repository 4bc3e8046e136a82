#include "platform/serial_port.h"

#include "platform/win32/win32.h"

namespace vantrel::platform {

namespace {

HANDLE Raw(SerialHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// The device-control block keeps what the port had; only the line settings
// and software flow control are the host's. Rejected values leave the port
// as it was, and the link is used all the same.
void Configure(HANDLE port, const SerialSettings &settings) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (GetCommState(port, &dcb)) {
    dcb.BaudRate = static_cast<DWORD>(settings.baudRate);
    dcb.StopBits = static_cast<BYTE>(settings.stopBits);
    dcb.Parity = static_cast<BYTE>(settings.parity);
    dcb.ByteSize = static_cast<BYTE>(settings.byteSize);
    dcb.fOutX = TRUE;
    dcb.fInX = TRUE;
    SetCommState(port, &dcb);
  }
  SetupComm(port, static_cast<DWORD>(settings.inQueueSize),
            static_cast<DWORD>(settings.outQueueSize));
}

// A communication error (overrun, framing, a break) stops every read and
// write on the port until it is cleared.
void ClearErrors(HANDLE port) {
  DWORD errors = 0;
  COMSTAT status{};
  ClearCommError(port, &errors, &status);
}

}  // namespace

std::string SerialPortPath(int32_t port) {
  if (port < 1) return {};
  // The device namespace form, which also reaches ports above COM9.
  return "\\\\.\\COM" + std::to_string(port);
}

std::unique_ptr<SerialPort> SerialPort::Open(const std::string &path,
                                             const SerialSettings &settings) {
  if (path.empty()) return nullptr;
  const std::wstring wide = win32::FromAnsi(path);
  HANDLE port = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (port == INVALID_HANDLE_VALUE) return nullptr;
  // Only a character device is a port; a disk file opened by mistake is not.
  if (GetFileType(port) != FILE_TYPE_CHAR) {
    CloseHandle(port);
    return nullptr;
  }
  std::unique_ptr<SerialPort> opened(new SerialPort(reinterpret_cast<SerialHandle>(port)));
  Configure(port, settings);
  return opened;
}

SerialPort::~SerialPort() { CloseHandle(Raw(handle_)); }

// The driver keeps one set of time-outs per port; they are rewritten only
// when a call asks for another value. All zero would mean "wait for ever"
// to the driver, so no waiting is asked for as "return at once".
bool SerialPort::WriteAll(std::string_view bytes, int32_t timeoutMs) {
  HANDLE port = Raw(handle_);
  if (timeoutMs != writeTimeoutSet) {
    COMMTIMEOUTS t{};
    if (GetCommTimeouts(port, &t)) {
      t.WriteTotalTimeoutMultiplier = 0;
      t.WriteTotalTimeoutConstant = timeoutMs > 0 ? static_cast<DWORD>(timeoutMs) : 1;
      if (SetCommTimeouts(port, &t)) writeTimeoutSet = timeoutMs;
    }
  }
  ClearErrors(port);
  if (bytes.empty()) return true;
  DWORD written = 0;
  const BOOL ok =
      WriteFile(port, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  return ok && written == bytes.size();
}

bool SerialPort::ReadByte(char &byte, int32_t timeoutMs) {
  HANDLE port = Raw(handle_);
  if (timeoutMs != readTimeoutSet) {
    COMMTIMEOUTS t{};
    if (GetCommTimeouts(port, &t)) {
      t.ReadIntervalTimeout = timeoutMs > 0 ? 0 : MAXDWORD;
      t.ReadTotalTimeoutMultiplier = 0;
      t.ReadTotalTimeoutConstant = timeoutMs > 0 ? static_cast<DWORD>(timeoutMs) : 0;
      if (SetCommTimeouts(port, &t)) readTimeoutSet = timeoutMs;
    }
  }
  ClearErrors(port);
  DWORD got = 0;
  return ReadFile(port, &byte, 1, &got, nullptr) && got == 1;
}

}  // namespace vantrel::platform
