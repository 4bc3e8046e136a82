// The flow-controlled send mode against a loopback peer that plays the
// scale's side of the allowance protocol byte for byte.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "exports/handle.h"
#include "links/flow_trace.h"
#include "links/tcp_client.h"
#include "platform/clock.h"
#include "clock_read.h"
#include "tcp_peer.h"
#include "vantrel/vantrel.h"

namespace vantrel::test {
namespace {

const std::string kRequest = "\x1bR";
const std::string kUnlimited = "\x1b"
                               "2S-1";

class FlowControl : public testing::Test {
 protected:
  void SetUp() override {
    SetFlowTraceSink([this](const std::string &line) { trace.push_back(line); });
  }
  void TearDown() override { SetFlowTraceSink(nullptr); }

  std::unique_ptr<CTcpClient> Open(const TcpPeer &peer, int ioMs = 1000) {
    auto link = std::make_unique<CTcpClient>(platform::Socket(), ioMs, 1024);
    EXPECT_TRUE(link->Connect(peer.Address(), 1000));
    link->ConnectType = SendMode::FlowControlled;
    return link;
  }

  std::vector<std::string> TraceStarting(const std::string &prefix) const {
    std::vector<std::string> out;
    for (const auto &l : trace) {
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    }
    return out;
  }

  std::vector<std::string> trace;
};

TEST_F(FlowControl, UnlimitedAllowanceEscDoublingAndNoFurtherRequests) {
  std::string wire;
  TcpPeer peer([&](PeerConnection &c) {
    wire += c.Read(2);
    c.Write(kUnlimited);
    wire += c.Read(7);
    wire += c.Read(4);
  });
  auto link = Open(peer);
  EXPECT_TRUE(link->SendLine("A\x1b"
                             "B\t\r\n"));
  EXPECT_EQ(link->Flow().TxAllowed, -1);
  EXPECT_TRUE(link->SendLine("C\t\r\n"));
  peer.Join();
  EXPECT_EQ(wire, kRequest +
                      "A\x1b\x1b"
                      "B\t\r\n" +
                      "C\t\r\n");
  EXPECT_EQ(TraceStarting("Set TxAllowed"), std::vector<std::string>{"Set TxAllowed [2] [-1]\n"});
  EXPECT_EQ(TraceStarting("TxAllowedReq"), std::vector<std::string>{"TxAllowedReq [0][2]\n"});
}

TEST_F(FlowControl, ALongLineGoesInChunksOfAThousandWithAPauseAfterEach) {
  std::string line(2498, 'x');
  line += "\r\n";
  std::string got;
  TcpPeer peer([&](PeerConnection &c) {
    c.Read(2);
    c.Write(kUnlimited);
    got = c.Read(2500);
  });
  auto link = Open(peer);
  int64_t start = platform::MonotonicMs();
  EXPECT_TRUE(link->SendLine(line));
  int64_t spent = platform::MonotonicMs() - start;
  peer.Join();
  EXPECT_EQ(got, line);
  EXPECT_GE(spent, 200);
  EXPECT_EQ(TraceStarting("send "), (std::vector<std::string>{"send [1000][1000][xxxxxxxxxx]\n",
                                                              "send [1000][1000][xxxxxxxxxx]\n",
                                                              "send [500][500][xxxxxxxxxx]\n"}));
  EXPECT_EQ(TraceStarting("m_buffer_t"),
            std::vector<std::string>{"m_buffer_t [2500] [xxxxxxxxxx] [2500][xxxxxxxxxx]\n"});
  EXPECT_EQ(TraceStarting("count").back(),
            "count len:[0] count:[500] TxAllowed:[-1] SendCount:[500]\n");
}

TEST_F(FlowControl, AnAllowanceOfThreeHundredSplitsTheLineWithANewRequest) {
  std::string line(498, 'y');
  line += "\r\n";
  std::string wire;
  TcpPeer peer([&](PeerConnection &c) {
    wire += c.Read(2);
    c.Write("\x1b"
            "3S300");
    wire += c.Read(300);
    wire += c.Read(2);
    c.Write("\x1b"
            "3S300");
    wire += c.Read(200);
  });
  auto link = Open(peer);
  EXPECT_TRUE(link->SendLine(line));
  peer.Join();
  EXPECT_EQ(wire, kRequest + line.substr(0, 300) + kRequest + line.substr(300));
  EXPECT_EQ(link->Flow().TxAllowed, 100);
  EXPECT_EQ(link->Flow().SendCount, 500);
}

TEST_F(FlowControl, ADoubledEscWaitsForTheNextAllowance) {
  std::string wire;
  TcpPeer peer([&](PeerConnection &c) {
    wire += c.Read(2);
    c.Write("\x1b"
            "1S3");
    wire += c.Read(2);
    wire += c.Read(2);
    c.Write("\x1b"
            "1S9");
    wire += c.Read(5);
  });
  auto link = Open(peer);
  EXPECT_TRUE(link->SendLine("AB\x1b"
                             "C\r\n"));
  peer.Join();
  EXPECT_EQ(wire, kRequest + "AB" + kRequest +
                      "\x1b\x1b"
                      "C\r\n");
}

TEST_F(FlowControl, AZeroByteDoesNotCutTheLine) {
  // The explicit length keeps the zero byte, where construction from a plain pointer would stop.
  // Six bytes go in and seven come out, the extra one being the doubled ESC.
  std::string line("A\0B\x1b\r\n", 6);
  std::string wire;
  TcpPeer peer([&](PeerConnection &c) {
    c.Read(2);
    c.Write(kUnlimited);
    wire = c.Read(7);
  });
  auto link = Open(peer);
  EXPECT_TRUE(link->SendLine(line));
  peer.Join();
  EXPECT_EQ(wire, std::string("A\0B\x1b\x1b\r\n", 7));
}

TEST_F(FlowControl, AnAllowanceBelowMinusOneCountsAsNoneAndIsAskedForAgain) {
  std::string wire;
  TcpPeer peer([&](PeerConnection &c) {
    wire += c.Read(2);
    c.Write("\x1b"
            "2S-5");
    wire += c.Read(2);  // after a listening pass that heard nothing more
    c.Write(kUnlimited);
    wire += c.Read(3);
  });
  auto link = Open(peer, 100);
  EXPECT_TRUE(link->SendLine("X\r\n"));
  peer.Join();
  EXPECT_EQ(wire, kRequest + kRequest + "X\r\n");
  EXPECT_EQ(link->Flow().TxAllowed, -1);
}

TEST_F(FlowControl, ASilentScaleIsAskedSixTimesThenTheSendFails) {
  std::string wire;
  // ReadToEnd lasts until the link is closed, so link.reset() has to come before Join or the test
  // would wait on itself. The last error is read earlier still, before closing can change it.
  TcpPeer peer([&](PeerConnection &c) { wire = c.ReadToEnd(); });
  auto link = Open(peer, 30);
  EXPECT_FALSE(link->SendLine("X\r\n"));
  EXPECT_EQ(KQ_GetLastError(), ETIMEDOUT);
  link.reset();
  peer.Join();
  std::string six;
  for (int i = 0; i < 6; ++i) six += kRequest;
  EXPECT_EQ(wire, six);
  EXPECT_EQ(TraceStarting("TxAllowedReq").back(), "TxAllowedReq [5][2]\n");
}

TEST_F(FlowControl, AMalformedReplyFailsTheSendAndNothingOfTheLineGoesOut) {
  std::string after;
  TcpPeer peer([&](PeerConnection &c) {
    c.Read(2);
    c.Write("\x1b"
            "2X-1");
    after = c.ReadToEnd();
  });
  auto link = Open(peer);
  EXPECT_FALSE(link->SendLine("DATA\r\n"));
  EXPECT_TRUE(link->IsOpen());
  link.reset();
  peer.Join();
  EXPECT_EQ(after, "");
}

TEST_F(FlowControl, APeerClosingDuringTheRequestFailsTheSend) {
  TcpPeer peer([](PeerConnection &c) {
    c.Read(2);
    c.Close();
  });
  auto link = Open(peer);
  EXPECT_FALSE(link->SendLine("DATA\r\n"));
  EXPECT_FALSE(link->IsOpen());
}

TEST_F(FlowControl, AScaleThatNeverStopsSendingAnythingButAReplyIsGivenUpOn) {
  std::size_t traced = 0;
  SetFlowTraceSink([&](const std::string &) { ++traced; });
  TcpPeer peer([](PeerConnection &c) {
    c.Read(2);
    // No ESC ever comes, and the bytes never pause long enough for a
    // listening pass to end by its time-out; the flood ends when the link
    // hangs up (the deadline only bounds a link that never does).
    const std::string flood(64 * 1024, 'x');
    int64_t deadline = platform::MonotonicMs() + 20000;
    while (platform::MonotonicMs() < deadline &&
           c.Socket().Send(flood.data(), flood.size()).status == platform::IoResult::Status::Done) {
    }
  });
  auto link = Open(peer, 500);
  EXPECT_FALSE(link->SendLine("DATA\r\n"));
  // The link has closed itself, which makes the peer's Send fail and its loop end, so Join needs
  // no reset() first.
  EXPECT_FALSE(link->IsOpen());
  EXPECT_EQ(KQ_GetLastError(), EMSGSIZE);
  peer.Join();
  // One trace line per receive, however the flood falls into receives;
  // one per byte would be more than a million.
  EXPECT_LT(traced, kMaxPendingLineBytes / 16);
}

// The bytes before the reply's ESC take one receive and one trace line;
// the reply itself is traced byte by byte as ever.
TEST_F(FlowControl, BytesBeforeTheReplyAreTracedOncePerReceive) {
  std::promise<void> written;
  TcpPeer peer([&](PeerConnection &c) {
    c.Write("xyz" + kUnlimited);
    written.set_value();
    c.Read(2);
    c.Read(3);
  });
  auto link = Open(peer);
  ASSERT_EQ(written.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(link->SendLine("A\r\n"));
  EXPECT_EQ(TraceStarting("TxAllowedRecv"),
            (std::vector<std::string>{"TxAllowedRecv [3][0][78]\n", "TxAllowedRecv [1][0][1b]\n",
                                      "TxAllowedRecv [1][1][32]\n", "TxAllowedRecv [1][2][53]\n",
                                      "TxAllowedRecv [1][3][2d]\n", "TxAllowedRecv [1][4][31]\n"}));
  EXPECT_EQ(link->Flow().TxAllowed, -1);
}

TEST_F(FlowControl, ATraceNeverShowsAPassword) {
  std::string wire;
  TcpPeer peer([&](PeerConnection &c) {
    c.Read(2);
    c.Write(kUnlimited);
    wire = c.Read(10 + 16 + 10);
    c.AnswerClockRead();
    c.SawClose();
  });
  auto link = Open(peer);
  EXPECT_EQ(KQ_SetPassword(ToHandle(link.get()), 1, 7654321), 1);
  link.reset();
  peer.Join();
  EXPECT_NE(wire.find("PAS\t1\t7654321\t\r\n"), std::string::npos);
  for (const auto &l : trace) EXPECT_EQ(l.find("765"), std::string::npos) << l;
  EXPECT_EQ(TraceStarting("m_buffer_t [16]"),
            std::vector<std::string>{"m_buffer_t [16] [PAS\t******] [16][PAS\t******]\n"});
}

// Standard output of this process diverted into a file for a while.
class CapturedStdout {
 public:
  // Flushing first sends text already buffered to the real output. saved_ keeps that output
  // reachable while descriptor 1 points at the file, after which fd itself can be closed. mkstemp
  // writes the final name into its argument, hence the writable array.
  CapturedStdout() {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    char name[] = "/tmp/vantrel-stdout-XXXXXX";
    const int fd = mkstemp(name);
    path_ = name;
    dup2(fd, STDOUT_FILENO);
    close(fd);
  }
  ~CapturedStdout() {
    Restore();
    unlink(path_.c_str());
  }
  std::string Text() {
    Restore();
    std::ifstream in(path_);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

 private:
  // Acts once however often it is called, as a saved_ of -1 means nothing is diverted. The flush
  // must precede dup2, or buffered text would reach the real output instead of the file.
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    saved_ = -1;
  }
  int saved_ = -1;
  std::string path_;
};

void VANTREL_CALL CollectTrace(void *user, const char *line) {
  static_cast<std::vector<std::string> *>(user)->push_back(line);
}

TEST_F(FlowControl, TheHostsTraceHandlerTakesEveryLineAndStandardOutputStaysEmpty) {
  std::string wire;
  TcpPeer peer([&](PeerConnection &c) {
    c.Read(2);
    c.Write(kUnlimited);
    wire = c.Read(10 + 16 + 10);
    wire += c.AnswerClockRead();
    wire += c.Read(4);
  });
  auto link = Open(peer);
  std::vector<std::string> lines;
  CapturedStdout out;
  ASSERT_EQ(KQ_SetTraceHandler(CollectTrace, &lines), 1);
  EXPECT_EQ(KQ_SetPassword(ToHandle(link.get()), 1, 7654321), 1);
  // NULL gives the trace back to standard output.
  ASSERT_EQ(KQ_SetTraceHandler(nullptr, nullptr), 1);
  EXPECT_TRUE(link->SendLine("X\t\r\n"));
  peer.Join();
  const std::string printed = out.Text();
  EXPECT_EQ(wire, "DWL\tPAS\t\r\n"
                  "PAS\t1\t7654321\t\r\n"
                  "END\tPAS\t\r\n" +
                      kClockRead + "X\t\r\n");
  EXPECT_EQ(lines,
            (std::vector<std::string>{"m_buffer_t [10] [DWL\tPAS\t\r\n] [10][DWL\tPAS\t\r\n]",
                                      "TxAllowedReq [0][2]",
                                      "TxAllowedRecv [1][0][1b]",
                                      "TxAllowedRecv [1][1][32]",
                                      "TxAllowedRecv [1][2][53]",
                                      "TxAllowedRecv [1][3][2d]",
                                      "TxAllowedRecv [1][4][31]",
                                      "Set TxAllowed [2] [-1]",
                                      "send [10][10][DWL\tPAS\t\r\n]",
                                      "count len:[0] count:[10] TxAllowed:[-1] SendCount:[10]",
                                      "m_buffer_t [16] [PAS\t******] [16][PAS\t******]",
                                      "send [16][16][PAS\t******]",
                                      "count len:[0] count:[16] TxAllowed:[-1] SendCount:[26]",
                                      "m_buffer_t [10] [END\tPAS\t\r\n] [10][END\tPAS\t\r\n]",
                                      "send [10][10][END\tPAS\t\r\n]",
                                      "count len:[0] count:[10] TxAllowed:[-1] SendCount:[36]",
                                      "m_buffer_t [10] [UPL\tTIM\t\r\n] [10][UPL\tTIM\t\r\n]",
                                      "send [10][10][UPL\tTIM\t\r\n]",
                                      "count len:[0] count:[10] TxAllowed:[-1] SendCount:[46]",
                                      "m_buffer_t [10] [UPL\tEND\t\r\n] [10][UPL\tEND\t\r\n]",
                                      "send [10][10][UPL\tEND\t\r\n]",
                                      "count len:[0] count:[10] TxAllowed:[-1] SendCount:[56]"}));
  EXPECT_EQ(printed, "m_buffer_t [4] [      X\t\r\n] [4][      X\t\r\n]\n"
                     "send [4][4][      X\t\r\n]\n"
                     "count len:[0] count:[4] TxAllowed:[-1] SendCount:[60]\n");
}

TEST_F(FlowControl, LinesEndedInTheEscapedFormAreReceived) {
  std::string wire;
  TcpPeer peer([&](PeerConnection &c) {
    c.Read(2);
    c.Write(kUnlimited);
    wire += c.ReadLine();
    // Mixes both line ends: INA and END close with backslash CR backslash LF, INF with plain CR
    // LF. The 1 in INA becomes ConnectType.
    c.Write("INA\tM\tV\t1\t\\\r\\\nINF\ta\tb\t3\t\r\nEND\t\\\r\\\n");
    wire += c.ReadLine();
  });
  auto link = Open(peer);
  InfoRecord info;
  ASSERT_EQ(KQ_GetInfo(ToHandle(link.get()), &info), 1);
  peer.Join();
  EXPECT_EQ(wire, "UPL\tINF\t\r\nUPL\tEND\t\r\n");
  EXPECT_EQ(info.ConnectType, 1);
  EXPECT_STREQ(info.InfText2, "b");
  EXPECT_EQ(info.InfNumber, 3);
}

}  // namespace
}  // namespace vantrel::test
