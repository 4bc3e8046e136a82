// The USB link against the runtime stand-in: what goes out in which
// transfers, how received bytes become lines, and that a failed open leaves
// nothing open.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "barcode_sample.h"
#include "clock_read.h"
#include "exports/handle.h"
#include "protocol/line_reader.h"
#include "protocol/transfer.h"
#include "test_link.h"
#include "links/usb_runtime.h"
#include "owned_link.h"
#include "plu_download.h"
#include "platform/dynamic_library.h"
#include "usb_standin.h"
#include "vantrel/vantrel.h"

namespace vantrel::test {
namespace {

constexpr const char *kRuntimeName = "libusb-1.0.so.0";
constexpr int kVendor = 0x1A2B;
constexpr int kProduct = 0x0C01;
constexpr int kTimeoutMs = 100;

class UsbLink : public testing::Test {
 protected:
  void SetUp() override {
    // Loaded under the same name that the link's own binding uses, so that both reach one library
    // and its one state.
    runtime = platform::DynamicLibrary::Open(kRuntimeName);
    ASSERT_TRUE(runtime) << "the stand-in must be on the library path";
    auto stateOf = runtime->Function<UsbStandin *(*)()>("vantrel_usb_standin");
    ASSERT_TRUE(stateOf) << "loaded a runtime that is not the stand-in";
    device = stateOf();
    *device = UsbStandin{};
    // By default there is one device, and it matches the ids that Open() uses.
    device->devices.push_back({kVendor, kProduct});
  }
  // Needed because a test may bind another name and leave early on a failed ASSERT.
  void TearDown() override { RebindUsbRuntimeForTesting(kRuntimeName); }

  OwnedLink Open(int bufferSize = 1024, int vendor = kVendor, int product = kProduct) {
    // 0x81 is an IN endpoint, since bit 7 of a USB endpoint address marks the direction towards
    // the host; 0x02 is an OUT endpoint.
    return OwnedLink(KQ_OpenUsb(vendor, product, 0x81, 0x02, kTimeoutMs, bufferSize));
  }
  static CClient &Client(const OwnedLink &link) { return *FromHandle(link.get()); }
  // Queues the outcome of one read transfer: the bytes delivered and the result code. 0 is success
  // and -7 is the runtime's time-out, which may still come with bytes.
  void Answer(std::string bytes, int result = 0) {
    device->reads.push_back({std::move(bytes), result});
  }
  void ExpectNothingLeftOpen() const {
    EXPECT_EQ(device->liveHandles, 0);
    EXPECT_EQ(device->liveContexts, 0);
    EXPECT_EQ(device->liveDeviceLists, 0);
  }
  std::vector<int> WriteSizes() const {
    std::vector<int> sizes;
    for (const auto &w : device->writes) sizes.push_back(static_cast<int>(w.bytes.size()));
    return sizes;
  }

  // Has to stay loaded for as long as device is used, because that pointer leads into the library.
  std::unique_ptr<platform::DynamicLibrary> runtime;
  UsbStandin *device = nullptr;
};

TEST_F(UsbLink, WithoutRuntimeOpenFailsAndTheRuntimeIsBoundOnceItIsThere) {
  RebindUsbRuntimeForTesting("libvantrel-test-no-usb-runtime.so.0");
  EXPECT_EQ(Open(), nullptr);
  // Still the initial -1, so no device was opened.
  EXPECT_EQ(device->lastOpened, -1);
  // Other links are untouched by the missing runtime.
  StageSampleBarcodes();
  TestLink other;
  EXPECT_EQ(KQ_SetBarcode(other.Handle()), 1);
  EXPECT_EQ(other.Wire(), SampleBarcodeDownload());

  RebindUsbRuntimeForTesting(kRuntimeName);
  // The temporary link is closed again at the end of this statement.
  EXPECT_TRUE(Open());
}

TEST_F(UsbLink, OpensTheLastMatchingDeviceAndReleasesItAtTheEnd) {
  // Indexes 0 and 2 match; 1 has another product and 3 another vendor. The last match, 2, must win
  // and the handle of 0 must be closed.
  device->devices = {
      {kVendor, kProduct}, {kVendor, 0x0C02}, {kVendor, kProduct}, {0x9999, kProduct}};
  {
    OwnedLink link = Open();
    ASSERT_TRUE(link);
    EXPECT_EQ(device->lastOpened, 2);
    EXPECT_EQ(device->liveHandles, 1) << "the earlier match must be closed";
    EXPECT_EQ(device->liveDeviceLists, 0);
    EXPECT_EQ(device->configuration, 1);
    EXPECT_EQ(device->claimedInterface, 0);
    // -1 means not yet released; the interface is given back when the link goes out of scope
    // below.
    EXPECT_EQ(device->releasedInterface, -1);
  }
  EXPECT_EQ(device->releasedInterface, 0);
  ExpectNothingLeftOpen();
}

TEST_F(UsbLink, RefusedOpensLeaveNothingOpen) {
  struct Case {
    const char *name;
    int vendor;
    int product;
    int bufferSize;
    void (*script)(UsbStandin &);
  };
  // The id beyond 16 bits is 0x11A2B. Cut to 16 bits it would be 0x1A2B and match the device, so
  // it has to be refused before any such cut.
  const Case cases[] = {
      {"no such vendor", 0x1A2C, kProduct, 1024, nullptr},
      {"no such product", kVendor, 0x0C02, 1024, nullptr},
      {"id beyond 16 bits", kVendor + 0x10000, kProduct, 1024, nullptr},
      {"no devices", kVendor, kProduct, 1024, [](UsbStandin &d) { d.devices.clear(); }},
      {"device will not open", kVendor, kProduct, 1024,
       [](UsbStandin &d) { d.devices[0].openResult = -3; }},
      {"runtime will not start", kVendor, kProduct, 1024,
       [](UsbStandin &d) { d.initResult = -99; }},
      {"configuration refused", kVendor, kProduct, 1024,
       [](UsbStandin &d) { d.setConfigurationResult = -6; }},
      {"interface refused", kVendor, kProduct, 1024, [](UsbStandin &d) { d.claimResult = -6; }},
      {"buffer size 0", kVendor, kProduct, 0, nullptr},
      {"negative buffer size", kVendor, kProduct, -1, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    *device = UsbStandin{};
    device->devices.push_back({kVendor, kProduct});
    // Runs after the reset and the default device, so a script can change or remove that device.
    if (c.script) c.script(*device);
    EXPECT_EQ(Open(c.bufferSize, c.vendor, c.product), nullptr);
    ExpectNothingLeftOpen();
  }
}

TEST_F(UsbLink, LongLineGoesOutInTransfersOfTheBufferSize) {
  // 2498 characters and CR LF make 2500 bytes: 1024 + 1024 + 452 when all is taken, 1000 + 1000 +
  // 500 when the device takes at most 1000 per transfer.
  const std::string line = std::string(2498, 'x') + "\r\n";
  struct Case {
    int writeLimit;
    std::vector<int> sizes;
  };
  // A device that takes fewer bytes than offered: the next transfer starts
  // after what it took.
  const Case cases[] = {{-1, {1024, 1024, 452}}, {1000, {1000, 1000, 500}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.writeLimit);
    *device = UsbStandin{};
    device->devices.push_back({kVendor, kProduct});
    device->writeLimit = c.writeLimit;
    OwnedLink link = Open(1024);
    ASSERT_TRUE(link);
    EXPECT_TRUE(Client(link).SendLine(line));
    EXPECT_EQ(WriteSizes(), c.sizes);
    EXPECT_EQ(device->AllWritten(), line);
    for (const auto &w : device->writes) {
      EXPECT_EQ(w.endpoint, 0x02);
      // length is what the link offered, whereas the sizes above count what was taken.
      EXPECT_LE(w.length, 1024);
      EXPECT_EQ(w.timeoutMs, static_cast<unsigned>(kTimeoutMs));
    }
  }
}

// A download reaches the endpoint in batches of whole record lines, cut
// into transfers of the buffer size, with the bytes of one line after the
// other.
TEST_F(UsbLink, DownloadCarriesEveryLineInBufferSizedTransfers) {
  const std::string wire = StageVariedPlu(1000);
  OwnedLink link = Open(4096);
  ASSERT_TRUE(link);
  // The download is followed by a clock read, and its answer is what confirms it. Without this
  // queued answer KQ_SetPLU would not return 1.
  Answer(kClockAnswer);
  EXPECT_EQ(KQ_SetPLU(link.get()), 1);
  KQ_SetFirstPLU();
  EXPECT_EQ(device->AllWritten(), wire + kClockRead);
  for (int size : WriteSizes()) EXPECT_LE(size, 4096);
  EXPECT_LT(device->writes.size(), 200u) << "far fewer transfers than lines";
}

TEST_F(UsbLink, FailedOrEmptyWritesFailTheSendOnce) {
  OwnedLink link = Open();
  ASSERT_TRUE(link);
  // Sending nothing succeeds without starting a transfer.
  EXPECT_TRUE(Client(link).SendLine(""));
  EXPECT_TRUE(device->writes.empty());

  // The transfer reports success but takes no bytes. The send gives up after one attempt, since
  // repeating it could go on for ever.
  device->writeLimit = 0;
  EXPECT_FALSE(Client(link).SendLine("END\tBAR\t\r\n")) << "no progress must not loop";
  EXPECT_EQ(device->writes.size(), 1U);

  device->writes.clear();
  device->writeLimit = -1;
  device->writeResult = -7;
  EXPECT_FALSE(Client(link).SendLine("END\tBAR\t\r\n"));
  EXPECT_EQ(device->writes.size(), 1U);
  EXPECT_TRUE(Client(link).IsOpen()) << "a failed transfer leaves the link open";
}

TEST_F(UsbLink, OneReadWithSeveralLinesServesSeveralReceives) {
  OwnedLink link = Open(64);
  ASSERT_TRUE(link);
  Answer("END\t\r\nUPL");
  Answer("\t\r\n");
  std::string line;
  ASSERT_TRUE(Client(link).ReceiveLine(line));
  EXPECT_EQ(line, "END\t");
  // The first read already holds the whole END line and the start of the next, so one request is
  // enough; the second line needs just one more.
  EXPECT_EQ(device->readRequests.size(), 1U);
  ASSERT_TRUE(Client(link).ReceiveLine(line));
  EXPECT_EQ(line, "UPL\t");
  ASSERT_EQ(device->readRequests.size(), 2U);
  for (const auto &r : device->readRequests) {
    EXPECT_EQ(r.endpoint, 0x81);
    EXPECT_EQ(r.length, 64);
    EXPECT_EQ(r.timeoutMs, static_cast<unsigned>(kTimeoutMs));
  }
}

TEST_F(UsbLink, LineCutByATimeOutIsCompletedByTheNextReceive) {
  OwnedLink link = Open();
  ASSERT_TRUE(link);
  // The line arrives in three parts. "INF\tab" and "c\t\r" are held over two failed receives, and
  // the lone CR does not end the line until the LF comes.
  Answer("INF\tab");
  // The runtime may end a transfer with a time-out after some bytes came;
  // they belong to the line all the same.
  Answer("c\t\r", -7);
  std::string line = "untouched";
  EXPECT_FALSE(Client(link).ReceiveLine(line));
  EXPECT_EQ(line, "untouched");
  EXPECT_FALSE(Client(link).ReceiveLine(line)) << "no bytes, time-out";
  Answer("\n");
  ASSERT_TRUE(Client(link).ReceiveLine(line));
  EXPECT_EQ(line, "INF\tabc\t");
}

TEST_F(UsbLink, ADeviceThatNeverEndsItsLineIsGivenUpOn) {
  OwnedLink link = Open(64 * 1024);
  ASSERT_TRUE(link);
  const std::string chunk(64 * 1024, 'x');
  // The loop ends once queued exceeds the limit, so the chunks together hold more than
  // kMaxPendingLineBytes without a line end.
  for (std::size_t queued = 0; queued <= kMaxPendingLineBytes; queued += chunk.size()) {
    Answer(chunk);
  }
  Answer("END\t\r\n");
  std::string line = "untouched";
  EXPECT_FALSE(Client(link).ReceiveLine(line));
  EXPECT_EQ(line, "untouched");
  // What was held is dropped; the link goes on with what comes next.
  ASSERT_TRUE(Client(link).ReceiveLine(line));
  EXPECT_EQ(line, "END\t");
}

TEST_F(UsbLink, EmptyTransfersAreReadAgainButNotForEver) {
  OwnedLink link = Open();
  ASSERT_TRUE(link);
  Answer("");
  Answer("");
  Answer("END\t\r\n");
  std::string line;
  ASSERT_TRUE(Client(link).ReceiveLine(line));
  EXPECT_EQ(line, "END\t");

  // A device that answers every read with an empty packet.
  device->idleReadResult = 0;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Client(link).ReceiveLine(line));
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
  EXPECT_GE(waited, kTimeoutMs - 10);
  EXPECT_LT(waited, 2000);
}

// After a time-out the stale answer of another table is skipped at its END
// line, and the call reads its own answer.
TEST_F(UsbLink, AStaleAnswerIsSkippedAtItsEndLine) {
  OwnedLink link = Open();
  ASSERT_TRUE(link);
  Answer("", -7);  // the PLU request is not answered in time
  EXPECT_EQ(KQ_GetPLU(link.get(), 0), 0);
  EXPECT_EQ(KQ_IsConnected(link.get()), 1);
  // One transfer holds the late PLU answer and the wanted INF answer. The reader passes over
  // everything up to END PLU and keeps "Shop".
  Answer("PLU\t1\tStale\t\r\nEND\tPLU\t\r\nINF\tShop\t\r\nEND\tINF\t\r\n");
  InfoRecord info{};
  ASSERT_EQ(KQ_GetInfo(link.get(), &info), 1);
  EXPECT_STREQ(info.InfText1, "Shop");
}

// An upload beyond its limits lets the device go at once.
TEST_F(UsbLink, AnUploadBeyondItsLimitsReleasesTheDevice) {
  // The limit of 3 is passed by the fourth PLU line, while 1 GiB is far out of reach. The setting
  // is shared, so it is put back below.
  TheUploadLimits() = {3, std::size_t{1} << 30};
  OwnedLink link = Open();
  ASSERT_TRUE(link);
  Answer("PLU\t1\t\r\nPLU\t2\t\r\nPLU\t3\t\r\nPLU\t4\t\r\nEND\tPLU\t\r\n");
  EXPECT_EQ(KQ_GetPLU(link.get(), 0), 0);
  TheUploadLimits() = {};
  EXPECT_EQ(KQ_IsConnected(link.get()), 0);
  // The handle is gone although the link object still exists.
  EXPECT_EQ(device->liveHandles, 0);
}

TEST_F(UsbLink, BarcodeDownloadAndUpload) {
  OwnedLink link = Open(16);
  ASSERT_TRUE(link);
  StageSampleBarcodes();
  // A read asks for at most 16 bytes, so the answer is queued in pieces of that size, as a device
  // would deliver it.
  for (std::size_t at = 0; at < kClockAnswer.size(); at += 16) Answer(kClockAnswer.substr(at, 16));
  ASSERT_EQ(KQ_SetBarcode(link.get()), 1);
  EXPECT_EQ(device->AllWritten(), SampleBarcodeDownload() + kClockRead);
  for (int size : WriteSizes()) EXPECT_LE(size, 16);

  // Unconfirmed: the device's time-out, told as ETIMEDOUT.
  device->writes.clear();
  // No answer is queued this time. The download goes out in full again, but the clock request that
  // follows it times out.
  EXPECT_EQ(KQ_SetBarcode(link.get()), 0);
  EXPECT_EQ(KQ_GetLastError(), ETIMEDOUT);
  EXPECT_EQ(KQ_IsConnected(link.get()), 1);
  EXPECT_EQ(device->AllWritten(), SampleBarcodeDownload() + kClockRequest);

  device->writes.clear();
  const std::string answer = SampleBarcodeAnswer();
  for (std::size_t at = 0; at < answer.size(); at += 16) Answer(answer.substr(at, 16));
  ASSERT_EQ(KQ_GetBarcode(link.get(), 0), 1);
  EXPECT_EQ(device->AllWritten(), "UPL\tBAR\t0\t\r\nUPL\tEND\t\r\n");
  // All queued pieces were used, so the upload read to its END line and left nothing for a later
  // call.
  EXPECT_TRUE(device->reads.empty());
  ExpectSampleBarcodesUploaded(link.get());
}

}  // namespace
}  // namespace vantrel::test
