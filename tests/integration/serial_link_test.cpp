// The serial link over a pseudo-terminal pair: the link opens the slave, the
// test plays the scale on the master.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "barcode_sample.h"
#include "clock_read.h"
#include "exports/handle.h"
#include "protocol/line_reader.h"
#include "owned_link.h"
#include "pty_pair.h"
#include "vantrel/vantrel.h"

namespace vantrel::test {
namespace {

// A link opened on one end of a pseudo-terminal is driven through the exported calls or line by
// line through its client, while the test reads and writes the other end as the scale. The tests
// cover port settings, refused opens, line framing, time-outs, flow control and whole table
// transfers. Where a call blocks until the scale acts, a second thread plays the scale and is
// joined before its results are read. This one value serves as both the read and the write
// time-out, so the elapsed-time checks are measured against it.
constexpr int kTimeoutMs = 150;

// Holds the terminal pair for one test. Links are locals of the test body, so they close before
// the pair goes away.
class SerialLink : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pty.Ok()); }

  // Returns an empty link when the port is refused; tests check for that before calling Client,
  // which dereferences the handle.
  OwnedLink Open(int baudRate = 9600, int stopBits = 0, int parity = 0, int byteSize = 8) {
    return OwnedLink(KQ_OpenSerialDevice(pty.SlavePath().c_str(), baudRate, stopBits, parity,
                                         byteSize, kTimeoutMs, kTimeoutMs, 4096, 4096));
  }
  static CClient &Client(const OwnedLink &link) { return *FromHandle(link.get()); }

  PtyPair pty;
};

// Uses the steady clock, so a change of the system time cannot distort a wait. Fractions are cut
// off: 149.9 ms counts as 149, one reason the lower bounds allow 10 ms of slack.
int64_t ElapsedMs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               since)
      .count();
}

TEST_F(SerialLink, SettingsThePseudoTerminalKeepsReadBack) {
  OwnedLink link = Open(9600, 2, 0, 8);
  ASSERT_TRUE(link);
  // Asked on the master, the terminal settings are the slave's.
  termios t{};
  ASSERT_EQ(tcgetattr(pty.MasterFd(), &t), 0);
  EXPECT_EQ(cfgetospeed(&t), B9600);
  EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t{CS8});
  EXPECT_NE(t.c_cflag & CSTOPB, 0U);
  // Flow control in both directions is what lets the XOFF test below hold back a write.
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), tcflag_t{IXON | IXOFF});
  // In canonical mode the terminal would hold input back until a newline and apply line editing to
  // it.
  EXPECT_EQ(t.c_lflag & ICANON, 0U);
}

TEST_F(SerialLink, OpenIsRefusedForMissingBusyOrInexpressible) {
  EXPECT_EQ(KQ_OpenSerialDevice("/dev/vantrel-no-such-port", 9600, 0, 0, 8, 100, 100, 0, 0),
            nullptr);
  EXPECT_EQ(KQ_OpenSerialDevice(nullptr, 9600, 0, 0, 8, 100, 100, 0, 0), nullptr);
  // This device opens, but it is not a terminal and cannot take serial settings.
  EXPECT_EQ(KQ_OpenSerialDevice("/dev/null", 9600, 0, 0, 8, 100, 100, 0, 0), nullptr);
  EXPECT_EQ(KQ_OpenSerialPort(0, 9600, 0, 0, 8, 100, 100, 0, 0), nullptr);
  // 14400 has no standard termios speed constant, and 7 in the next check is no known parity.
  EXPECT_FALSE(Open(14400));
  EXPECT_FALSE(Open(9600, 0, 7));
  {
    OwnedLink first = Open();
    ASSERT_TRUE(first);
    EXPECT_FALSE(Open()) << "a port in use must be refused";
  }
  // Neither the refused opens nor the closed link leave the port taken.
  EXPECT_TRUE(Open());
}

TEST_F(SerialLink, PortHeldByAnotherProgramIsRefused) {
  struct Holder {
    const char *name;
    bool exclusive;
    bool locked;
  };
  // As root the kernel lets a second open of an exclusive port through;
  // the link must still keep off it.
  const Holder holders[] = {{"exclusive mode", true, false}, {"lock", false, true}};
  for (const Holder &h : holders) {
    SCOPED_TRACE(h.name);
    // O_NOCTTY keeps the port from becoming the test's controlling terminal.
    const int fd = open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    if (h.exclusive) {
      EXPECT_EQ(ioctl(fd, TIOCEXCL), 0);
    }
    if (h.locked) {
      // A flock belongs to the open file description, so a second open within this same process
      // conflicts with it just as another program's would.
      EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    }
    EXPECT_FALSE(Open());
    // Exclusive mode belongs to the terminal rather than to the descriptor, so it is cleared
    // explicitly; the lock goes with the close.
    if (h.exclusive) ioctl(fd, TIOCNXCL);
    close(fd);
    EXPECT_TRUE(Open()) << "once the other program let go";
  }
}

TEST_F(SerialLink, LineArrivingByteByByte) {
  OwnedLink link = Open();
  ASSERT_TRUE(link);
  // Six bytes 10 ms apart take about 60 ms, which stays inside the 150 ms time-out.
  std::thread scale([&] {
    for (char byte : std::string("END\t\r\n")) {
      pty.Write(std::string(1, byte));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  std::string line;
  const bool received = Client(link).ReceiveLine(line);
  // Joined before the checks, because destroying a thread that is still joinable ends the program.
  scale.join();
  EXPECT_TRUE(received);
  EXPECT_EQ(line, "END\t");
}

TEST_F(SerialLink, LinesEndOnlyAtCrLf) {
  OwnedLink link = Open();
  ASSERT_TRUE(link);
  // Both lines arrive in one write, so what follows the first CR LF must be kept for the second
  // call. The lone CR and lone LF are ordinary content.
  ASSERT_TRUE(pty.Write("a\rb\nc\t\r\nUPL\t\r\n"));
  std::string line;
  ASSERT_TRUE(Client(link).ReceiveLine(line));
  EXPECT_EQ(line, "a\rb\nc\t");
  ASSERT_TRUE(Client(link).ReceiveLine(line));
  EXPECT_EQ(line, "UPL\t");
}

TEST_F(SerialLink, SilenceMidLineTimesOutAndDropsThePartialLine) {
  OwnedLink link = Open();
  ASSERT_TRUE(link);
  ASSERT_TRUE(pty.Write("INF\t"));
  std::string line = "untouched";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Client(link).ReceiveLine(line));
  const int64_t waited = ElapsedMs(start);
  EXPECT_GE(waited, kTimeoutMs - 10);
  EXPECT_LT(waited, 2000);
  ASSERT_TRUE(pty.Write("END\t\r\n"));
  ASSERT_TRUE(Client(link).ReceiveLine(line));
  // Had the partial line been kept, this would read INF, a tab and then END.
  EXPECT_EQ(line, "END\t");
}

TEST_F(SerialLink, WriteHeldByXoffFailsAfterTheWriteTimeOut) {
  OwnedLink link = Open();
  ASSERT_TRUE(link);
  // The line after XOFF shows that the port has taken the XOFF in.
  ASSERT_TRUE(pty.Write("\x13"
                        "X\t\r\n"));
  std::string line;
  ASSERT_TRUE(Client(link).ReceiveLine(line));
  ASSERT_EQ(line, "X\t");

  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Client(link).SendLine("DWL\tBAR\t\r\n"));
  const int64_t waited = ElapsedMs(start);
  EXPECT_GE(waited, kTimeoutMs - 10);
  EXPECT_LT(waited, 2000);
  EXPECT_EQ(pty.ReadFor(50), "");

  // XON lets the next line through.
  ASSERT_TRUE(pty.Write("\x11"));
  EXPECT_TRUE(Client(link).SendLine("END\tBAR\t\r\n"));
  EXPECT_EQ(pty.ReadUntil("\r\n", 1000), "END\tBAR\t\r\n");
}

TEST_F(SerialLink, BarcodeDownloadAndUpload) {
  OwnedLink link = Open(115200);
  ASSERT_TRUE(link);
  StageSampleBarcodes();
  std::string download;
  std::thread confirming([&] {
    download = pty.ReadUntil(kClockRequest, 1000);
    pty.Write(kClockAnswer);
    download += pty.ReadUntil(kClockAcknowledgement, 1000);
  });
  ASSERT_EQ(KQ_SetBarcode(link.get()), 1);
  confirming.join();
  EXPECT_EQ(download, SampleBarcodeDownload() + kClockRead);

  // A scale that does not answer the clock read may not hold the lines.
  EXPECT_EQ(KQ_SetBarcode(link.get()), 0);
  EXPECT_EQ(KQ_GetLastError(), ETIMEDOUT);
  EXPECT_EQ(KQ_IsConnected(link.get()), 1);
  EXPECT_EQ(pty.ReadUntil(kClockRequest, 1000), SampleBarcodeDownload() + kClockRequest);

  std::string command;
  std::string acknowledgement;
  std::thread scale([&] {
    command = pty.ReadUntil("\r\n", 1000);
    pty.Write(SampleBarcodeAnswer());
    acknowledgement = pty.ReadUntil("\r\n", 1000);
  });
  const int got = KQ_GetBarcode(link.get(), -1);
  scale.join();
  EXPECT_EQ(got, 1);
  EXPECT_EQ(command, "UPL\tBAR\t4294967295\t\r\n");
  EXPECT_EQ(acknowledgement, "UPL\tEND\t\r\n");
  ExpectSampleBarcodesUploaded(link.get());
}

}  // namespace
}  // namespace vantrel::test

namespace vantrel::test {
namespace {

TEST_F(SerialLink, APeerThatNeverEndsItsLineIsGivenUpOn) {
  OwnedLink link = Open();
  ASSERT_TRUE(link);
  std::thread writer([this] {
    const std::string chunk(64 * 1024, 'x');
    // The loop stops only once more than the limit has been written, and no CR LF is ever among
    // it. It needs its own thread because the terminal buffers far less than that.
    for (std::size_t sent = 0; sent <= kMaxPendingLineBytes; sent += chunk.size()) {
      if (!pty.Write(chunk)) return;
    }
  });
  std::string line = "untouched";
  EXPECT_FALSE(Client(link).ReceiveLine(line));
  EXPECT_EQ(line, "untouched");
  // Giving up on the line drops its data but does not close the link.
  EXPECT_TRUE(Client(link).IsOpen());
  writer.join();
}

// A receive that timed out leaves the serial link out of step: a late
// answer that has arrived whole before the next command is dropped, and
// the next call reads its own answer, not the late one.
TEST_F(SerialLink, ALateAnswerIsDroppedBeforeTheNextCommand) {
  OwnedLink link = Open();
  ASSERT_TRUE(link);
  InfoRecord info{};
  EXPECT_EQ(KQ_GetInfo(link.get(), &info), 0);  // nobody answers: a time-out
  // Takes the first command off the master, so that the scale thread below waits for the second
  // one.
  EXPECT_EQ(pty.ReadUntil("UPL\tINF\t\r\n", 1000), "UPL\tINF\t\r\n");
  // Written before the next command goes out, so this whole answer is already waiting when
  // KQ_GetInfo is called again.
  ASSERT_TRUE(pty.Write("INF\tStale\t\r\nEND\tINF\t\r\n"));
  std::thread scale([&] {
    // ReadUntil may come back without the command, so the answer is sent only if it really
    // arrived.
    if (pty.ReadUntil("UPL\tINF\t\r\n", 2000).ends_with("UPL\tINF\t\r\n")) {
      pty.Write("INF\tShop\t\r\nEND\tINF\t\r\n");
    }
  });
  EXPECT_EQ(KQ_GetInfo(link.get(), &info), 1);
  scale.join();
  EXPECT_STREQ(info.InfText1, "Shop");
  EXPECT_EQ(pty.ReadUntil("UPL\tEND\t\r\n", 1000), "UPL\tEND\t\r\n");
}

}  // namespace
}  // namespace vantrel::test
