#include "platform/posix/termios_settings.h"

#include <array>
#include <utility>

namespace vantrel::platform {

namespace {

// Rates must match an entry exactly; there is no rounding to the nearest.
constexpr std::array<std::pair<int32_t, speed_t>, 30> kRates{{
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
}};

std::optional<tcflag_t> SizeFlag(int32_t byteSize) {
  switch (byteSize) {
    case 5:
      return CS5;
    case 6:
      return CS6;
    case 7:
      return CS7;
    case 8:
      return CS8;
    default:
      return std::nullopt;
  }
}

std::optional<tcflag_t> ParityFlags(int32_t parity) {
  switch (parity) {
    case 0:
      return tcflag_t{0};
    case 1:
      return tcflag_t{PARENB | PARODD};
    case 2:
      return tcflag_t{PARENB};
    case 3:
      return tcflag_t{PARENB | CMSPAR | PARODD};
    case 4:
      return tcflag_t{PARENB | CMSPAR};
    default:
      return std::nullopt;
  }
}

std::optional<tcflag_t> StopFlags(int32_t stopBits) {
  if (stopBits == 0) return tcflag_t{0};
  if (stopBits == 1 || stopBits == 2) return tcflag_t{CSTOPB};
  return std::nullopt;
}

}  // namespace

std::optional<speed_t> BaudConstant(int32_t baudRate) {
  for (const auto &[rate, constant] : kRates) {
    if (rate == baudRate) return constant;
  }
  return std::nullopt;
}

std::optional<termios> TermiosFor(const termios &current, const SerialSettings &settings) {
  const auto speed = BaudConstant(settings.baudRate);
  const auto size = SizeFlag(settings.byteSize);
  const auto parity = ParityFlags(settings.parity);
  const auto stop = StopFlags(settings.stopBits);
  if (!speed || !size || !parity || !stop) return std::nullopt;

  termios t = current;
  cfmakeraw(&t);
  // Must follow cfmakeraw, which sets CS8: CS7 merely added to those bits would still read as CS8.
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
  t.c_cflag |= *size | *parity | *stop | CREAD | CLOCAL;
  t.c_iflag &= ~IXANY;
  // cfmakeraw switches IXON off, so flow control is turned on after it.
  t.c_iflag |= IXON | IXOFF;
  t.c_cc[VSTART] = 0x11;
  t.c_cc[VSTOP] = 0x13;
  // With VMIN at 0 an idle port could answer a read with 0 bytes, which SerialPort::ReadByte takes
  // as a failure.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (cfsetispeed(&t, *speed) != 0 || cfsetospeed(&t, *speed) != 0) return std::nullopt;
  return t;
}

}  // namespace vantrel::platform
