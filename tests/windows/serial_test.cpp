// A COM port for real, under Wine: COM5 of the prefix is a pseudo-terminal
// whose other end (tests/windows/pty_scale.cpp, on Linux) plays the scale
// and reads the port's settings back with tcgetattr. The library reaches it
// through KQ_OpenSerialPort, CreateFile, the DCB and COMMTIMEOUTS.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "barcode_sample.h"
#include "clock_read.h"
#include "exports/handle.h"
#include "hex_text.h"
#include "owned_link.h"
#include "protocol/client.h"
#include "vantrel/vantrel.h"

namespace vantrel::test {
namespace {

constexpr int kPort = 5;
constexpr int kTimeoutMs = 300;

OwnedLink Open(int baudRate, int stopBits, int parity, int byteSize) {
  return OwnedLink(KQ_OpenSerialPort(kPort, baudRate, stopBits, parity, byteSize, kTimeoutMs,
                                     kTimeoutMs, 4096, 4096));
}
CClient &Client(const OwnedLink &link) { return *FromHandle(link.get()); }

// Sends a command line to the scale end and returns its one-line reply.
std::string Ask(const OwnedLink &link, const std::string &command) {
  if (!Client(link).SendLine(command + "\r\n")) return "<send failed>";
  std::string reply;
  if (!Client(link).ReceiveLine(reply)) return "<no reply>";
  return reply;
}

TEST(ComPort, SettingsReachTheTerminal) {
  struct Case {
    int baud, stopBits, parity, byteSize;
    const char *seen;
  };
  // A pseudo-terminal keeps neither the byte size nor parity on: Linux's
  // pty driver forces CS8 and clears PARENB whatever is asked. PARODD
  // survives, so odd against even or none still shows; the byte size does
  // not.
  const Case cases[] = {
      {9600, 0, 0, 8, "speed=9600 bits=8 stop=1 parenb=0 parodd=0 ixon=1 ixoff=1"},
      {115200, 2, 2, 7, "speed=115200 bits=8 stop=2 parenb=0 parodd=0 ixon=1 ixoff=1"},
      {19200, 0, 1, 8, "speed=19200 bits=8 stop=1 parenb=0 parodd=1 ixon=1 ixoff=1"},
      {2400, 2, 0, 8, "speed=2400 bits=8 stop=2 parenb=0 parodd=0 ixon=1 ixoff=1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.seen);
    OwnedLink link = Open(c.baud, c.stopBits, c.parity, c.byteSize);
    ASSERT_TRUE(link) << "COM" << kPort << " did not open";
    EXPECT_EQ(Ask(link, "SETTINGS"), c.seen);
  }
}

TEST(ComPort, NoSuchPortIsRefused) {
  EXPECT_EQ(KQ_OpenSerialPort(kPort + 1, 9600, 0, 0, 8, 100, 100, 0, 0), nullptr);
}

TEST(ComPort, BarcodeDownloadAndUpload) {
  OwnedLink link = Open(115200, 0, 0, 8);
  ASSERT_TRUE(link);
  // The clock read that confirms the download is answered after its first
  // line.
  ASSERT_TRUE(Client(link).SendLine("ANSWER " + Hex(kClockAnswer) + "\r\n"));
  StageSampleBarcodes();
  ASSERT_EQ(KQ_SetBarcode(link.get()), 1);
  EXPECT_EQ(Ask(link, "REPLAY"), Hex(SampleBarcodeDownload() + kClockRead));

  ASSERT_TRUE(Client(link).SendLine("ANSWER " + Hex(SampleBarcodeAnswer()) + "\r\n"));
  EXPECT_EQ(KQ_GetBarcode(link.get(), -1), 1);
  EXPECT_EQ(Ask(link, "REPLAY"), Hex("UPL\tBAR\t4294967295\t\r\nUPL\tEND\t\r\n"));
  ExpectSampleBarcodesUploaded(link.get());
}

TEST(ComPort, SilenceMidLineTimesOutAndDropsThePartialLine) {
  OwnedLink link = Open(9600, 0, 0, 8);
  ASSERT_TRUE(link);
  ASSERT_TRUE(Client(link).SendLine("PARTIAL " + Hex("INF\t") + "\r\n"));
  std::string line = "untouched";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Client(link).ReceiveLine(line));
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
  EXPECT_GE(waited, kTimeoutMs - 20);
  EXPECT_LT(waited, 5000);
  ASSERT_TRUE(Client(link).SendLine("PARTIAL " + Hex("END\t\r\n") + "\r\n"));
  ASSERT_TRUE(Client(link).ReceiveLine(line));
  EXPECT_EQ(line, "END\t");
}

TEST(ComPort, WriteHeldByXoffFailsAfterTheWriteTimeOut) {
  OwnedLink link = Open(9600, 0, 0, 8);
  ASSERT_TRUE(link);
  // The line after XOFF shows that the port has taken the XOFF in.
  EXPECT_EQ(Ask(link, "XOFF"), "X\t");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Client(link).SendLine("DWL\tBAR\t\r\n"));
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
  EXPECT_GE(waited, kTimeoutMs - 20);
  EXPECT_LT(waited, 1000) << "held until the scale's XON, not ended by the write time-out";
  // The port stays held until the scale's XON; what comes after it must
  // find the port free again (the next program opens the same port).
  std::string line;
  for (int tries = 0; tries < 20 && line != "XON\t"; ++tries) Client(link).ReceiveLine(line);
  EXPECT_EQ(line, "XON\t");
}

}  // namespace
}  // namespace vantrel::test
