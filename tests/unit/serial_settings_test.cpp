// The host's serial arguments as termios settings. A pseudo-terminal keeps
// neither parity nor stop bits faithfully, so the translation is checked
// here as a pure function, against a port that starts out cooked.
#include "platform/posix/termios_settings.h"

#include <gtest/gtest.h>

namespace vantrel::platform {
namespace {

termios CookedPort() {
  termios t{};
  t.c_iflag = ICRNL | INLCR | IGNCR | ISTRIP | IXANY | BRKINT | PARMRK;
  t.c_oflag = OPOST | ONLCR;
  t.c_lflag = ICANON | ECHO | ECHONL | ISIG | IEXTEN;
  t.c_cflag = CS7 | PARENB | PARODD | CMSPAR | CRTSCTS | HUPCL;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 5;
  cfsetispeed(&t, B38400);
  cfsetospeed(&t, B38400);
  return t;
}

struct LineCase {
  const char *name;
  SerialSettings settings;
  speed_t speed;
  tcflag_t size;
  tcflag_t parity;  // of PARENB | PARODD | CMSPAR
  bool twoStopBits;
};

TEST(SerialSettings, LineSettingsMapOntoTermios) {
  const LineCase cases[] = {
      {"9600 8N1", {9600, 0, 0, 8}, B9600, CS8, 0, false},
      {"odd", {9600, 0, 1, 8}, B9600, CS8, PARENB | PARODD, false},
      {"even", {9600, 0, 2, 8}, B9600, CS8, PARENB, false},
      {"mark", {9600, 0, 3, 8}, B9600, CS8, PARENB | CMSPAR | PARODD, false},
      {"space", {9600, 0, 4, 8}, B9600, CS8, PARENB | CMSPAR, false},
      {"one and a half stop bits become two", {9600, 1, 0, 8}, B9600, CS8, 0, true},
      {"two stop bits", {9600, 2, 0, 8}, B9600, CS8, 0, true},
      {"5 bits", {1200, 0, 2, 5}, B1200, CS5, PARENB, false},
      {"6 bits", {2400, 0, 0, 6}, B2400, CS6, 0, false},
      {"7 bits", {4800, 2, 1, 7}, B4800, CS7, PARENB | PARODD, true},
      {"lowest rate", {50, 0, 0, 8}, B50, CS8, 0, false},
      {"115200", {115200, 0, 0, 8}, B115200, CS8, 0, false},
      {"highest rate", {4000000, 0, 0, 8}, B4000000, CS8, 0, false},
  };
  const termios cooked = CookedPort();
  for (const LineCase &c : cases) {
    SCOPED_TRACE(c.name);
    const auto t = TermiosFor(cooked, c.settings);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(cfgetispeed(&*t), c.speed);
    EXPECT_EQ(cfgetospeed(&*t), c.speed);
    EXPECT_EQ(t->c_cflag & CSIZE, c.size);
    EXPECT_EQ(t->c_cflag & (PARENB | PARODD | CMSPAR), c.parity);
    EXPECT_EQ((t->c_cflag & CSTOPB) != 0, c.twoStopBits);
  }
}

TEST(SerialSettings, RawModeWithSoftwareFlowControlBothWays) {
  const auto t = TermiosFor(CookedPort(), {9600, 0, 0, 8});
  ASSERT_TRUE(t.has_value());
  // XON/XOFF on for output (IXON) and input (IXOFF); any other byte must not
  // restart output.
  EXPECT_EQ(t->c_iflag & (IXON | IXOFF | IXANY), tcflag_t{IXON | IXOFF});
  EXPECT_EQ(t->c_cc[VSTART], 0x11);
  EXPECT_EQ(t->c_cc[VSTOP], 0x13);
  // CR and LF must pass as they are, or no line would ever end with CR LF.
  EXPECT_EQ(t->c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | PARMRK), 0U);
  EXPECT_EQ(t->c_oflag & OPOST, 0U);
  EXPECT_EQ(t->c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0U);
  EXPECT_EQ(t->c_cflag & (CREAD | CLOCAL), tcflag_t{CREAD | CLOCAL});
  EXPECT_EQ(t->c_cc[VMIN], 1);
  EXPECT_EQ(t->c_cc[VTIME], 0);
  // Left as the port had it.
  EXPECT_EQ(t->c_cflag & (CRTSCTS | HUPCL), tcflag_t{CRTSCTS | HUPCL});
}

TEST(SerialSettings, ValuesTermiosCannotExpressAreRefused) {
  const SerialSettings refused[] = {
      {14400, 0, 0, 8}, {56000, 0, 0, 8}, {128000, 0, 0, 8}, {256000, 0, 0, 8},
      {0, 0, 0, 8},     {-9600, 0, 0, 8}, {9600, 3, 0, 8},   {9600, -1, 0, 8},
      {9600, 0, 5, 8},  {9600, 0, -1, 8}, {9600, 0, 0, 4},   {9600, 0, 0, 9},
  };
  for (const SerialSettings &s : refused) {
    SCOPED_TRACE(testing::Message()
                 << s.baudRate << " " << s.stopBits << " " << s.parity << " " << s.byteSize);
    EXPECT_FALSE(TermiosFor(CookedPort(), s).has_value());
  }
}

TEST(SerialSettings, NumberedPortsCountFromOne) {
  EXPECT_EQ(SerialPortPath(1), "/dev/ttyS0");
  EXPECT_EQ(SerialPortPath(3), "/dev/ttyS2");
  EXPECT_EQ(SerialPortPath(12), "/dev/ttyS11");
  EXPECT_EQ(SerialPortPath(0), "");
  EXPECT_EQ(SerialPortPath(-1), "");
}

}  // namespace
}  // namespace vantrel::platform
