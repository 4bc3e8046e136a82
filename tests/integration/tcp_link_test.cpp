// The TCP link in plain mode and the connection entry points, against a
// loopback peer that sees every byte and controls every packet.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "exports/handle.h"
#include "links/tcp_client.h"
#include "platform/clock.h"
#include "platform/socket.h"
#include "tcp_peer.h"
#include "vantrel/vantrel.h"

namespace vantrel::test {
namespace {

// Runs the TCP link against a scripted loopback peer and checks the exact bytes, return codes and
// socket errors that result. Some tests go through the KQ_ entry points, where connecting and
// closing exchange lines with the scale; others build a CTcpClient directly, so that the peer sees
// just the bytes the test sends. The peer's side is a lambda that must match the link's reads and
// writes step by step. Where a script stores results in captured variables, the test calls Join()
// before it looks at them.
constexpr int kIoMs = 1000;

// Connects without the information upload that KQ_Connect performs, so a script need not answer
// it. A failed connect is recorded by EXPECT_TRUE, yet the link is still returned and the test
// goes on.
std::unique_ptr<CTcpClient> Direct(const TcpPeer &peer, int ioMs = kIoMs, int bufferSize = 1024) {
  auto link = std::make_unique<CTcpClient>(platform::Socket(), ioMs, bufferSize);
  EXPECT_TRUE(link->Connect(peer.Address(), 1000));
  return link;
}

// The 'z' fill leaves no terminator in the buffer, so a call that forgot to write one would show
// up as trailing z's. With maxChars 0xFFFFFFFF the limit does not protect the 64 bytes: the name
// and its terminator have to fit by themselves.
std::string Name(int(VANTREL_CALL *fn)(KQ_Link *, char *, unsigned), KQ_Link *link,
                 unsigned maxChars) {
  char buf[64];
  std::memset(buf, 'z', sizeof buf);
  if (fn(link, buf, maxChars) != 1) return "<failed>";
  return buf;
}

// A scale that answers the information upload with info lines and the
// closing clock upload with END, and records what it was sent.
struct InfoScale {
  explicit InfoScale(std::string lines) : infoLines(std::move(lines)) {}
  std::string infoLines;
  std::string wire;
  bool closed = false;
  // The script captures this, so the InfoScale has to outlive the peer; the tests declare it first
  // for that reason.
  TcpPeer::Script Script() {
    return [this](PeerConnection &c) {
      wire += c.ReadLine();
      c.Write(infoLines + "END\t\r\n");
      // The answer went out after the first line, so this takes the UPL END that completes the
      // information request. The next read takes the UPL TIM sent on closing, and the one after
      // the END answer takes its UPL END: four lines in all.
      wire += c.ReadLine();
      wire += c.ReadLine();
      c.Write("END\t\r\n");
      wire += c.ReadLine();
      closed = c.SawClose();
    };
  }
};

TEST(TcpConnect, ReadsTheInformationKeepsPlainModeAndClosesWithTheClock) {
  InfoScale scale{"INA\tM\tV\t\r\n"};
  TcpPeer peer(scale.Script());
  KQ_Link *handle = KQ_Connect(peer.Address().c_str(), 1000, kIoMs, 0, 1024, 0);
  ASSERT_NE(handle, nullptr);
  auto *tcp = dynamic_cast<CTcpClient *>(FromHandle(handle));
  // The INA line carries two fields and no third one, which leaves the link in plain mode.
  EXPECT_EQ(tcp->ConnectType, SendMode::Plain);
  std::string target = "127.0.0.1:" + std::to_string(peer.Port());
  EXPECT_EQ(Name(KQ_GetTargetName, handle, 0xFFFFFFFFu), target);
  // The limit counts characters without the terminator: 5 gives the five characters "127.0", and
  // the terminator follows as a sixth byte.
  EXPECT_EQ(Name(KQ_GetTargetName, handle, 5), "127.0");
  EXPECT_EQ(Name(KQ_GetPeerName, handle, 0xFFFFFFFFu), target);
  EXPECT_EQ(Name(KQ_GetPeerName, handle, 5), "127.0");
  EXPECT_EQ(Name(KQ_GetSockName, handle, 5), "127.0");
  // The system picks the local port, so just the address part can be compared.
  EXPECT_EQ(Name(KQ_GetSockName, handle, 0xFFFFFFFFu).rfind("127.0.0.1:", 0), 0u);
  EXPECT_EQ(KQ_IsConnected(handle), 1);
  KQ_Close(handle);
  // wire and closed are written by the script and are complete only once it has ended.
  peer.Join();
  EXPECT_EQ(scale.wire, "UPL\tINF\t\r\nUPL\tEND\t\r\nUPL\tTIM\t\r\nUPL\tEND\t\r\n");
  EXPECT_TRUE(scale.closed);
}

TEST(TcpConnect, AScaleAskingForFlowControlGetsIt) {
  // The third INA field, 1, is what turns on flow control; the line is otherwise the same as in
  // the plain test.
  InfoScale scale{"INA\tM\tV\t1\t\r\n"};
  TcpPeer peer(scale.Script());
  KQ_Link *handle = KQ_Connect(peer.Address().c_str(), 1000, kIoMs, 0, 1024, 0);
  ASSERT_NE(handle, nullptr);
  auto *tcp = dynamic_cast<CTcpClient *>(FromHandle(handle));
  EXPECT_EQ(tcp->ConnectType, SendMode::FlowControlled);
  // 2 returns the link to plain mode, while a null handle is answered with 0.
  EXPECT_EQ(KQ_SetConnectType(handle, 2), 1);
  EXPECT_EQ(tcp->ConnectType, SendMode::Plain);
  EXPECT_EQ(KQ_SetConnectType(nullptr, 1), 0);
  KQ_Close(handle);
}

TEST(TcpConnect, NothingListeningGivesNoLinkOrALinkThatIsNotOpen) {
  std::string address = "127.0.0.1:" + std::to_string(ClosedLoopbackPort());
  EXPECT_EQ(KQ_Connect(address.c_str(), 1000, kIoMs, 0, 1024, 0), nullptr);
  EXPECT_EQ(KQ_GetLastError(), ECONNREFUSED);
  // Unlike KQ_Connect, this hands out a link even though the connection was refused. It knows its
  // target but has no peer name, its calls fail, and it still has to be closed.
  KQ_Link *handle = KQ_Connect_NoCheck(address.c_str(), 1000, kIoMs, 0, 1024, 0);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(KQ_IsConnected(handle), 0);
  EXPECT_EQ(Name(KQ_GetTargetName, handle, 0xFFFFFFFFu), address);
  EXPECT_EQ(Name(KQ_GetPeerName, handle, 0xFFFFFFFFu), "<failed>");
  TimeRecord t{};
  EXPECT_EQ(KQ_GetTime(handle, &t), 0);
  KQ_Close(handle);
}

TEST(TcpConnect, AScaleThatDoesNotAnswerStillGivesALinkInPlainMode) {
  TcpPeer peer([](PeerConnection &c) {
    c.ReadLine();
    c.SawClose();
  });
  // The script reads one line and never answers, so the upload runs into the 200 ms I/O time-out.
  // That is not treated as a failed connection.
  KQ_Link *handle = KQ_Connect(peer.Address().c_str(), 1000, 200, 0, 1024, 0);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(dynamic_cast<CTcpClient *>(FromHandle(handle))->ConnectType, SendMode::Plain);
  EXPECT_EQ(KQ_IsConnected(handle), 1);
  KQ_Close(handle);
}

TEST(TcpConnect, TheLastErrorBelongsToTheThreadThatFailed) {
  std::string address = "127.0.0.1:" + std::to_string(ClosedLoopbackPort());
  // Zeroes the error of the main thread, so that a value leaking over from the worker would be
  // noticed at the end.
  platform::SetLastSocketError(0);
  int inThread = -1;
  std::thread worker([&] {
    EXPECT_EQ(KQ_Connect(address.c_str(), 1000, kIoMs, 0, 1024, 0), nullptr);
    inThread = KQ_GetLastError();
  });
  worker.join();
  EXPECT_EQ(inThread, ECONNREFUSED);
  EXPECT_EQ(KQ_GetLastError(), 0);
}

TEST(TcpConnect, AConnectionThatIsNotAcceptedInTimeGivesUp) {
  // A listener that never accepts: once its queue is full, further
  // connection attempts get no answer at all.
  platform::Socket full = platform::Socket::ListenTcp({platform::kLoopback, 0}, 0);
  // The listener asked for port 0, so the port actually given has to be read back.
  platform::Endpoint local;
  ASSERT_TRUE(full.LocalName(local));
  std::string address = "127.0.0.1:" + std::to_string(local.port);
  KQ_Link *handle = nullptr;
  // Even a backlog of 0 can let a connection or so complete. Those links are closed and the
  // attempt repeated, up to eight times, until one gets no answer.
  for (int i = 0; i < 8; ++i) {
    int64_t start = platform::MonotonicMs();
    handle = KQ_Connect_NoCheck(address.c_str(), 200, 50, 0, 1024, 0);
    int64_t spent = platform::MonotonicMs() - start;
    if (KQ_IsConnected(handle) == 0) {
      EXPECT_EQ(KQ_GetLastError(), ETIMEDOUT);
      // The connect time-out is 200 ms; 190 allows for clock granularity and 1500 for a slow
      // machine.
      EXPECT_GE(spent, 190);
      EXPECT_LT(spent, 1500);
      break;
    }
    KQ_Close(handle);
    // Keeps a closed handle from passing the check after the loop when all eight attempts
    // connected.
    handle = nullptr;
  }
  ASSERT_NE(handle, nullptr) << "the listener's queue never filled";
  KQ_Close(handle);
}

TEST(TcpConnect, EmptyOrNullAddressMakesNoAttempt) {
  // An arbitrary marker: finding it unchanged at the end shows that none of the four calls
  // reported a socket error.
  platform::SetLastSocketError(12345);
  EXPECT_EQ(KQ_Connect("", 1000, kIoMs, 0, 1024, 0), nullptr);
  EXPECT_EQ(KQ_Connect(nullptr, 1000, kIoMs, 0, 1024, 0), nullptr);
  EXPECT_EQ(KQ_Connect_NoCheck(nullptr, 1000, kIoMs, 0, 1024, 0), nullptr);
  KQ_Link *handle = KQ_Connect_NoCheck("", 1000, kIoMs, 0, 1024, 0);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(KQ_IsConnected(handle), 0);
  EXPECT_EQ(Name(KQ_GetTargetName, handle, 0xFFFFFFFFu), "<failed>");
  EXPECT_EQ(KQ_GetLastError(), 12345);
  KQ_Close(handle);
}

TEST(TcpConnect, BadSettingsGiveNoLink) {
  TcpPeer peer([](PeerConnection &) {});
  EXPECT_EQ(KQ_Connect(peer.Address().c_str(), 1000, kIoMs, 0, 0, 0), nullptr);
  // (16 << 20) + 1 is 16777217, one byte above 16 MiB, and is refused just like 0. The last of the
  // four calls has a valid buffer size but a negative I/O time-out.
  EXPECT_EQ(KQ_Connect(peer.Address().c_str(), 1000, kIoMs, 0, (16 << 20) + 1, 0), nullptr);
  EXPECT_EQ(KQ_Connect(peer.Address().c_str(), 1000, kIoMs, 0, 1 << 28, 0), nullptr);
  EXPECT_EQ(KQ_Connect(peer.Address().c_str(), 1000, -1, 0, 1024, 0), nullptr);
  // Let the peer's accept end without a connection.
  KQ_Link *unblock = KQ_Connect_NoCheck(peer.Address().c_str(), 1000, 50, 0, 1024, 0);
  KQ_Close(unblock);
}

TEST(TcpReceive, LinesArriveWhicheverWayThePacketsFall) {
  TcpPeer peer([](PeerConnection &c) {
    c.Write("A\t\r\nB\t\r\n");
    c.Write("\r\n");
    c.Write("BA");
    c.ReadLine();  // the link asks for more only after the first pieces
    c.Write("R\t1");
    c.Write("\t\r\n");
    c.Close();
  });
  auto link = Direct(peer);
  std::string line;
  ASSERT_TRUE(link->ReceiveLine(line));
  EXPECT_EQ(line, "A\t");
  ASSERT_TRUE(link->ReceiveLine(line));
  EXPECT_EQ(line, "B\t");
  ASSERT_TRUE(link->ReceiveLine(line));
  // A bare CR LF is a line of its own: the receive succeeds and yields an empty string.
  EXPECT_EQ(line, "");
  ASSERT_TRUE(link->SendLine("GO\r\n"));
  ASSERT_TRUE(link->ReceiveLine(line));
  EXPECT_EQ(line, "BAR\t1\t");
  // Cleared first, so the ECONNRESET below can only come from this receive. The peer closed in an
  // orderly way, and the link reports that as a reset.
  platform::SetLastSocketError(0);
  EXPECT_FALSE(link->ReceiveLine(line));
  EXPECT_FALSE(link->IsOpen());
  EXPECT_EQ(KQ_GetLastError(), ECONNRESET);  // a host learns why
  EXPECT_EQ(link->TargetName(), peer.Address());
}

TEST(TcpReceive, SecondLineOfAPacketNeedsNoRead) {
  TcpPeer peer([](PeerConnection &c) {
    c.Write("A\t\r\nB\t\r\n");
    c.Close();
  });
  auto link = Direct(peer);
  // Waiting here means both lines and the close have been sent before the first receive.
  peer.Join();
  std::string line;
  ASSERT_TRUE(link->ReceiveLine(line));
  // Had the link read again first, it would have seen the close instead.
  ASSERT_TRUE(link->ReceiveLine(line));
  EXPECT_EQ(line, "B\t");
  EXPECT_TRUE(link->IsOpen());
  EXPECT_FALSE(link->ReceiveLine(line));
  EXPECT_EQ(KQ_IsConnected(ToHandle(link.get())), 0);
}

// The link stays open, but what arrived of the late answer is dropped
// before the next command goes out; what comes after it is read.
TEST(TcpReceive, ATimeOutKeepsTheLinkAndTheNextCommandDropsWhatArrived) {
  TcpPeer peer([](PeerConnection &c) {
    c.Write("PAR");
    c.ReadLine();
    c.Write("TIAL\r\n");
  });
  auto link = Direct(peer, 200);
  std::string line = "before";
  EXPECT_FALSE(link->ReceiveLine(line));
  EXPECT_EQ(KQ_GetLastError(), ETIMEDOUT);
  EXPECT_TRUE(link->IsOpen());
  EXPECT_TRUE(link->exchange.outOfStep);
  // The peer waits for this line before it writes again, so "PAR" is dropped before "TIAL" can
  // arrive. Without the drop the result would be "PARTIAL".
  ASSERT_TRUE(link->SendLine("MORE\r\n"));
  ASSERT_TRUE(link->ReceiveLine(line));
  EXPECT_EQ(line, "TIAL");
}

TEST(TcpReceive, APeerThatNeverEndsItsLineIsCutOff) {
  TcpPeer peer([](PeerConnection &c) {
    // One byte more than may be held without a line end. Unlike a time-out, this closes the link.
    c.Write(std::string(kMaxPendingLineBytes + 1, 'x'));
    c.SawClose();
  });
  auto link = Direct(peer, kIoMs, 65536);
  std::string line;
  EXPECT_FALSE(link->ReceiveLine(line));
  EXPECT_FALSE(link->IsOpen());
  EXPECT_EQ(KQ_GetLastError(), EMSGSIZE);
}

TEST(TcpSend, ALineLongerThanTheBufferArrivesWhole) {
  std::string got;
  // With its line end this makes 5002 bytes, about 78 times the 64-byte buffer.
  std::string line(5000, 'q');
  line += "\r\n";
  TcpPeer peer([&](PeerConnection &c) { got = c.Read(5002); });
  auto link = Direct(peer, kIoMs, 64);
  EXPECT_TRUE(link->SendLine(line));
  peer.Join();
  EXPECT_EQ(got, line);
  EXPECT_TRUE(link->SendLine(""));
}

TEST(TcpSend, APeerThatWentAwayGivesAFailureNotASignal) {
  TcpPeer peer([](PeerConnection &c) { c.Close(); });
  auto link = Direct(peer);
  peer.Join();
  std::string chunk(65536, 'x');
  bool failed = false;
  // The first sends may succeed because the system accepts bytes before it learns that the peer is
  // gone. 200 chunks of 64 KiB, 12.5 MiB in total, leave ample room for the failure to appear.
  for (int i = 0; i < 200 && !failed; ++i) failed = !link->SendLine(chunk);
  EXPECT_TRUE(failed);
  int error = KQ_GetLastError();
  EXPECT_TRUE(error == EPIPE || error == ECONNRESET) << error;
  EXPECT_EQ(KQ_SetRWSpec(ToHandle(link.get()), 1, 1), 0);
}

TEST(TcpClose, ALinkWhoseConnectionIsGoneClosesWithoutAnExchange) {
  TcpPeer peer([](PeerConnection &c) { c.Close(); });
  auto link = Direct(peer);
  std::string line;
  // The link notices the close by reading; until then it would still count as open.
  EXPECT_FALSE(link->ReceiveLine(line));
  EXPECT_EQ(KQ_IsConnected(ToHandle(link.get())), 0);
  // release() gives up ownership because KQ_Close disposes of the link; keeping it in the
  // unique_ptr would destroy it twice.
  KQ_Close(ToHandle(link.release()));
}

}  // namespace
}  // namespace vantrel::test
