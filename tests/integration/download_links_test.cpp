// A table download puts the same bytes on every kind of link, whether the
// link takes the record lines in batches (TCP in plain mode, USB, script
// files) or one at a time (the flow-controlled mode, serial ports); a link
// with a scale at the other end then confirms it with the clock read.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "clock_read.h"
#include "links/tcp_client.h"
#include "owned_link.h"
#include "plu_download.h"
#include "pty_pair.h"
#include "sim_files.h"
#include "tcp_peer.h"
#include "vantrel/vantrel.h"

namespace vantrel::test {
namespace {

constexpr int kRecords = 1000;  // several batches

class DownloadOnLinks : public testing::Test {
 protected:
  void TearDown() override { KQ_SetFirstPLU(); }
};

class PlainTcpDownload : public DownloadOnLinks, public testing::WithParamInterface<int> {};

TEST_P(PlainTcpDownload, PeerReceivesEveryLineInOrderThenTheClockRead) {
  const std::string wire = StageVariedPlu(kRecords);
  std::string got;
  TcpPeer peer([&](PeerConnection &c) {
    got = c.Read(wire.size());
    got += c.AnswerClockRead();
    got += c.ReadToEnd();
  });
  {
    auto link = std::make_unique<CTcpClient>(platform::Socket(), 2000, GetParam());
    ASSERT_TRUE(link->Connect(peer.Address(), 1000));
    ASSERT_EQ(KQ_SetPLU(ToHandle(link.get())), 1);
  }
  peer.Join();
  EXPECT_EQ(got, wire + kClockRead);
}

// Turned off, the download ends at its END line, as the exchange went
// before there was a confirmation.
TEST_F(DownloadOnLinks, WithoutTheConfirmationTheEndLineIsTheLastByte) {
  const std::string wire = StageVariedPlu(3);
  std::string got;
  TcpPeer peer([&](PeerConnection &c) { got = c.ReadToEnd(); });
  {
    auto link = std::make_unique<CTcpClient>(platform::Socket(), 2000, 1024);
    ASSERT_TRUE(link->Connect(peer.Address(), 1000));
    KQ_Link *handle = ToHandle(link.get());
    EXPECT_EQ(KQ_SetDownloadConfirm(handle, 0), 1);
    EXPECT_EQ(KQ_SetDownloadConfirm(handle, 0), 0);
    ASSERT_EQ(KQ_SetPLU(handle), 1);
    ASSERT_EQ(KQ_ClearPLU(handle, 5), 1);
  }
  peer.Join();
  EXPECT_EQ(got, wire + "CLR\tPLU\t5\t\r\nCLR\tEND\t\r\n");
}

INSTANTIATE_TEST_SUITE_P(BufferSizes, PlainTcpDownload, testing::Values(1024, 65536));

TEST_F(DownloadOnLinks, FlowControlledModeSendsTheSameLinesAfterItsRequest) {
  // Few records: the mode pauses 100 ms per 1000 bytes.
  const std::string wire = StageVariedPlu(4);
  std::string got;
  TcpPeer peer([&](PeerConnection &c) {
    got = c.Read(2);
    c.Write("\x1b"
            "2S-1");
    got += c.Read(wire.size());
    got += c.AnswerClockRead();
    got += c.ReadToEnd();
  });
  {
    auto link = std::make_unique<CTcpClient>(platform::Socket(), 2000, 1024);
    ASSERT_TRUE(link->Connect(peer.Address(), 1000));
    link->ConnectType = SendMode::FlowControlled;
    ASSERT_EQ(KQ_SetPLU(ToHandle(link.get())), 1);
  }
  peer.Join();
  // The allowance is for the rest of the link: the clock read asks none.
  EXPECT_EQ(got, "\x1bR" + wire + kClockRead);
}

TEST_F(DownloadOnLinks, ScriptFileHoldsEveryLineBetweenItsFrame) {
  const std::string wire = StageVariedPlu(kRecords);
  TempDir dir;
  const std::string script = dir.Path("plu.ecs");
  KQ_Link *link = KQ_OpenFile(nullptr, script.c_str());
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(KQ_SetPLU(link), 1);
  KQ_Close(link);
  EXPECT_EQ(ReadFile(script), "ECS\tVER\t100\t\r\n" + wire + "END\tECS\t\r\n");
}

TEST_F(DownloadOnLinks, SerialPortReceivesEveryLine) {
  const std::string wire = StageVariedPlu(kRecords);
  PtyPair pty;
  ASSERT_TRUE(pty.Ok());
  OwnedLink link(
      KQ_OpenSerialDevice(pty.SlavePath().c_str(), 9600, 0, 0, 8, 2000, 2000, 4096, 4096));
  ASSERT_TRUE(link);
  std::string got;
  std::thread scale([&] {
    got = pty.ReadUntil(kClockRequest, 5000);
    pty.Write(kClockAnswer);
    got += pty.ReadUntil(kClockAcknowledgement, 5000);
  });
  EXPECT_EQ(KQ_SetPLU(link.get()), 1);
  scale.join();
  EXPECT_EQ(got, wire + kClockRead);
}

}  // namespace
}  // namespace vantrel::test
