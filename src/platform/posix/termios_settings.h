// The translation of a host's serial settings into termios, kept free of any
// device so that every case can be checked without hardware (a pseudo-
// terminal keeps neither parity nor most rates, so it cannot show them).
#pragma once

#include <termios.h>

#include <optional>

#include "platform/serial_port.h"

namespace vantrel::platform {

// The speed constant for a rate in bits per second; none when termios has no
// name for it (14400, 56000, 128000 and 256000 among them).
std::optional<speed_t> BaudConstant(int32_t baudRate);

// The port's current settings turned into raw mode with XON/XOFF on in both
// directions and the given rate, stop bits, parity and byte size. What raw
// mode does not decide (hardware handshake, the modem lines' hang-up
// behaviour) stays as the port had it. One and a half stop bits become two,
// the nearest termios offers. None when a value cannot be expressed.
std::optional<termios> TermiosFor(const termios &current, const SerialSettings &settings);

}  // namespace vantrel::platform
