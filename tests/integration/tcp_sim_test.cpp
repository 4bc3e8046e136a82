// The TCP link end to end against the scale simulator: both send modes,
// each answer line end, and a scale that closes or stalls.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "barcode_sample.h"
#include "exports/handle.h"
#include "links/flow_trace.h"
#include "links/tcp_client.h"
#include "sim_files.h"
#include "sim_process.h"
#include "vantrel/vantrel.h"

namespace vantrel::test {
namespace {

// Starts a scale simulator with chosen options, connects a real TCP link to it and sends records
// out and back through the KQ_ calls. Connect() lets the information upload pick the send mode;
// ConnectDirect() skips that upload and leaves the mode to the test. The round-trip helpers are
// shared by the plain and flow-controlled tests, so both modes carry the same data. Links are
// closed by their owner, and the simulator must still be running then, which is why it is declared
// before the link.
constexpr int kIoMs = 2000;

// Keeps the flow-controlled mode's trace out of the test output.
class QuietTrace {
 public:
  QuietTrace() {
    SetFlowTraceSink([](const std::string &) {});
  }
  // Runs on an early return from a failed ASSERT too, so the silent sink does not stay in place
  // for later tests.
  ~QuietTrace() { SetFlowTraceSink(nullptr); }
};

struct CloseLink {
  void operator()(KQ_Link *link) const { KQ_Close(link); }
};
using Link = std::unique_ptr<KQ_Link, CloseLink>;

// The result is empty when KQ_Connect gives null, so callers test it before use.
Link Connect(const SimProcess &sim, int ioMs = kIoMs) {
  return Link(KQ_Connect(sim.Address().c_str(), 2000, ioMs, 0, 1024, 0));
}

// A link connected without the information upload, for scales whose
// answers the plain mode cannot read.
Link ConnectDirect(const SimProcess &sim, int ioMs = kIoMs) {
  // Ownership passes to the returned Link, whose deleter calls KQ_Close.
  auto *link = new CTcpClient(platform::Socket(), ioMs, 1024);
  EXPECT_TRUE(link->Connect(sim.Address(), 2000));
  return Link(ToHandle(link));
}

int ConnectTypeOf(KQ_Link *link) {
  // Meant for TCP links alone: for another kind of link the cast yields null.
  return static_cast<int>(dynamic_cast<CTcpClient *>(FromHandle(link))->ConnectType);
}

void ExpectBarcodeRoundTrip(KQ_Link *link) {
  // Staging comes first because KQ_SetBarcode sends what has been staged; the upload then reads
  // the same records back.
  StageSampleBarcodes();
  ASSERT_EQ(KQ_SetBarcode(link), 1);
  ASSERT_EQ(KQ_GetBarcode(link, 0), 1);
  ExpectSampleBarcodesUploaded(link);
}

// Long texts make lines that no single allowance of 300 bytes covers.
void ExpectLongValuesRoundTrip(KQ_Link *link) {
  InfoRecord info;
  KQ_InitInfo(&info);
  // memset writes no terminator. The string comparisons below count on KQ_InitInfo having left
  // zero bytes after the 255 and 200 characters.
  std::memset(info.InfText1, 'a', 255);
  std::memset(info.InfText2, 'b', 200);
  // An escape character inside the text has to come back unchanged and not be taken for part of
  // the line format.
  info.InfText2[7] = '\x1b';
  info.InfNumber = 77;
  ASSERT_EQ(KQ_SetInfo(link, &info), 1);
  InfoRecord back;
  ASSERT_EQ(KQ_GetInfo(link, &back), 1);
  EXPECT_STREQ(back.InfText1, info.InfText1);
  EXPECT_STREQ(back.InfText2, info.InfText2);
  EXPECT_EQ(back.InfNumber, 77);

  std::string text(250, 't');
  // Replaces two characters with two, so the length stays 250. The CR LF inside the value must not
  // end the record line.
  text.replace(10, 2, "\r\n");
  ASSERT_EQ(KQ_SetRWText(link, 9, text.c_str()), 1);
  char got[256] = {};
  ASSERT_EQ(KQ_GetRWText(link, 9, got), 1);
  EXPECT_EQ(std::string(got), text);
}

TEST(TcpSim, PlainModeCarriesEveryExchange) {
  SimProcess sim;
  Link link = Connect(sim);
  ASSERT_TRUE(link);
  EXPECT_EQ(ConnectTypeOf(link.get()), 0);
  InfoRecord info;
  ASSERT_EQ(KQ_GetInfo(link.get(), &info), 1);
  EXPECT_STREQ(info.InaText1, "VANTREL-SIM");

  TimeRecord set{2012, 4, 22, 9, 5, 7};
  ASSERT_EQ(KQ_SetTime(link.get(), &set), 1);
  TimeRecord got{};
  ASSERT_EQ(KQ_GetTime(link.get(), &got), 1);
  // The comparison stops at the minute, so a clock that ticks on between the two calls does not
  // matter.
  EXPECT_EQ(got.Year, 2012);
  EXPECT_EQ(got.Month, 4);
  EXPECT_EQ(got.Day, 22);
  EXPECT_EQ(got.Hour, 9);
  EXPECT_EQ(got.Minute, 5);

  ASSERT_EQ(KQ_SetRWSpec(link.get(), 3, -12), 1);
  int value = 0;
  ASSERT_EQ(KQ_GetRWSpec(link.get(), 3, &value), 1);
  EXPECT_EQ(value, -12);
  EXPECT_EQ(KQ_SetPassword(link.get(), 1, 9999999), 1);
  ExpectLongValuesRoundTrip(link.get());
  ExpectBarcodeRoundTrip(link.get());
}

class TcpSimAllowance : public testing::TestWithParam<const char *> {};

TEST_P(TcpSimAllowance, FlowControlledModeCarriesEveryExchangeWithinTheAllowance) {
  QuietTrace quiet;
  TempDir dir;
  std::string log = dir.Path("sim.log");
  SimProcess sim({"--connect-type", "1", "--allowance", GetParam(), "--log", log});
  {
    // The inner block closes the link before the simulator is stopped, so the closing exchange has
    // taken place when the log is read.
    Link link = Connect(sim);
    ASSERT_TRUE(link);
    ASSERT_EQ(ConnectTypeOf(link.get()), 1);
    ExpectBarcodeRoundTrip(link.get());
    ExpectLongValuesRoundTrip(link.get());
    EXPECT_EQ(KQ_SetPassword(link.get(), 2, 1234), 1);
  }
  sim.Stop();
  std::string written = ReadFile(log);
  EXPECT_EQ(written.find("beyond the allowance"), std::string::npos);
  // Guards the check above it: an empty or missing log would contain no complaint either. The log
  // shows tabs as a backslash and a t, hence the doubled backslashes.
  EXPECT_NE(written.find("< UPL\\tEND\\t"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Allowances, TcpSimAllowance, testing::Values("300", "-1"));

struct LineEndCase {
  const char *lineEnd;
  bool readable;
};

// GoogleTest finds this by its name and prints the line end's name instead of the bytes of the
// struct.
void PrintTo(const LineEndCase &c, std::ostream *os) { *os << c.lineEnd; }

class TcpSimLineEnd : public testing::TestWithParam<LineEndCase> {};

TEST_P(TcpSimLineEnd, FlowControlledReceiveReadsCrLfAndTheEscapedForm) {
  QuietTrace quiet;
  SimProcess sim({"--connect-type", "1", "--allowance", "-1", "--line-end", GetParam().lineEnd});
  // The unreadable case has to wait for the time-out, so it gets 300 ms instead of 2000.
  Link link = ConnectDirect(sim, GetParam().readable ? kIoMs : 300);
  // The mode is set by hand because ConnectDirect skipped the upload that would have chosen it.
  ASSERT_EQ(KQ_SetConnectType(link.get(), 1), 1);
  InfoRecord info;
  if (!GetParam().readable) {
    // Only CR LF, escaped or not, ends a line: LF alone never does.
    EXPECT_EQ(KQ_GetInfo(link.get(), &info), 0);
    EXPECT_EQ(KQ_GetLastError(), ETIMEDOUT);
    EXPECT_EQ(KQ_IsConnected(link.get()), 1);
    return;
  }
  ASSERT_EQ(KQ_GetInfo(link.get(), &info), 1);
  EXPECT_EQ(info.ConnectType, 1);
  ExpectBarcodeRoundTrip(link.get());
  ASSERT_EQ(KQ_SetRWSpec(link.get(), 5, 6), 1);
  int value = 0;
  ASSERT_EQ(KQ_GetRWSpec(link.get(), 5, &value), 1);
  EXPECT_EQ(value, 6);
}

INSTANTIATE_TEST_SUITE_P(LineEnds, TcpSimLineEnd,
                         testing::Values(LineEndCase{"crlf", true}, LineEndCase{"escaped", true},
                                         LineEndCase{"lf", false}),
                         [](const testing::TestParamInfo<LineEndCase> &p) {
                           // Becomes the suffix of the test name, where GoogleTest accepts
                           // letters, digits and underscores.
                           return std::string(p.param.lineEnd);
                         });

// A simulator whose barcode table already holds the two samples.
std::vector<std::string> SeededBarcodes(const TempDir &dir, std::vector<std::string> args) {
  // The directory must outlive the simulator that is given this path. The options passed in are
  // kept and --state is added after them.
  std::string state = dir.Path("state.ecs");
  WriteFile(state, "ECS\tVER\t100\t\r\n" + SampleBarcodeDownload() + "END\tECS\t\r\n");
  args.insert(args.end(), {"--state", state});
  return args;
}

TEST(TcpSim, AScaleClosingMidUploadLeavesALinkThatIsNotOpen) {
  TempDir dir;
  SimProcess sim(SeededBarcodes(dir, {"--close-after", "1", "--no-end"}));
  Link link = ConnectDirect(sim);
  EXPECT_EQ(KQ_GetBarcode(link.get(), 0), 0);
  EXPECT_EQ(KQ_IsConnected(link.get()), 0);
  // Nothing is kept from the broken upload, in contrast to the time-out in the next test, where
  // the link stays open and both samples remain.
  EXPECT_EQ(KQ_GetFirstBarcode(link.get()), 0);
  char name[64];
  // The target name is still known after the connection is lost.
  EXPECT_EQ(KQ_GetTargetName(link.get(), name, 0xFFFFFFFFu), 1);
  EXPECT_EQ(std::string(name), sim.Address());
}

TEST(TcpSim, AnUploadWithoutEndKeepsItsRecordsWhileTheLinkStaysOpen) {
  TempDir dir;
  SimProcess sim(SeededBarcodes(dir, {"--no-end"}));
  Link link = ConnectDirect(sim, 300);
  EXPECT_EQ(KQ_GetBarcode(link.get(), 0), 0);
  EXPECT_EQ(KQ_GetLastError(), ETIMEDOUT);
  EXPECT_EQ(KQ_IsConnected(link.get()), 1);
  EXPECT_EQ(KQ_GetFirstBarcode(link.get()), 2);
}

TEST(TcpSim, AStalledScaleTimesOutAndTheLinkStaysOpen) {
  SimProcess sim({"--stall-after", "2"});
  // Connecting still succeeds with this setting; it is the exchanges after it that go unanswered.
  Link link = Connect(sim, 300);
  ASSERT_TRUE(link);
  StageSampleBarcodes();
  // The download goes out whole; the scale does not confirm it.
  EXPECT_EQ(KQ_SetBarcode(link.get()), 0);
  EXPECT_EQ(KQ_GetLastError(), ETIMEDOUT);
  EXPECT_EQ(KQ_IsConnected(link.get()), 1);
  // A second request on the same link times out in the same way, so the first failure has not
  // closed it.
  EXPECT_EQ(KQ_GetBarcode(link.get(), 0), 0);
  EXPECT_EQ(KQ_GetLastError(), ETIMEDOUT);
  EXPECT_EQ(KQ_IsConnected(link.get()), 1);
}

}  // namespace
}  // namespace vantrel::test
