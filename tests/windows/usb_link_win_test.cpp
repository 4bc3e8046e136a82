// The USB link on Windows, against a stand-in libusb0.dll of the 0.1
// interface found beside the program: the same bytes in the same transfers
// as on Linux, the bus and device walk, and that a failed open leaves
// nothing open.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "barcode_sample.h"
#include "clock_read.h"
#include "exports/handle.h"
#include "links/usb_runtime.h"
#include "owned_link.h"
#include "platform/dynamic_library.h"
#include "scratch_folder.h"
#include "test_link.h"
#include "usb0_standin.h"
#include "vantrel/vantrel.h"

namespace vantrel::test {
namespace {

constexpr const char *kRuntimeName = "libusb0.dll";
constexpr int kVendor = 0x1A2B;
constexpr int kProduct = 0x0C01;
constexpr int kTimeoutMs = 100;

class UsbLinkWin : public testing::Test {
 protected:
  void SetUp() override {
    runtime = platform::DynamicLibrary::Open(kRuntimeName);
    ASSERT_TRUE(runtime) << "the stand-in must be beside the program";
    auto stateOf = runtime->Function<Usb0Standin *(*)()>("vantrel_usb0_standin");
    auto reset = runtime->Function<void (*)(uint16_t, uint16_t)>("vantrel_usb0_reset");
    ASSERT_TRUE(stateOf && reset) << "loaded a runtime that is not the stand-in";
    reset(kVendor, kProduct);
    device = stateOf();
  }
  // Runs after a failed assertion too, so a test that bound another runtime name cannot leave it
  // to the next one.
  void TearDown() override { RebindUsbRuntimeForTesting(kRuntimeName); }

  OwnedLink Open(int bufferSize = 1024, int vendor = kVendor, int product = kProduct) {
    return OwnedLink(KQ_OpenUsb(vendor, product, 0x81, 0x02, kTimeoutMs, bufferSize));
  }
  static CClient &Client(const OwnedLink &link) { return *FromHandle(link.get()); }
  // Queues one read answer. Its bytes start at the sum of all earlier lengths, used up or not:
  // after answers of 7 and 0 bytes the third starts at offset 7. A failed ASSERT here leaves only
  // this helper, not the calling test.
  void Answer(const std::string &bytes, int result = 0) {
    int at = 0;
    for (int i = 0; i < device->readCount; ++i) at += device->readLength[i];
    ASSERT_LE(at + static_cast<int>(bytes.size()), kUsb0MaxBytes);
    ASSERT_LT(device->readCount, kUsb0MaxTransfers);
    bytes.copy(device->readBytes + at, bytes.size());
    device->readLength[device->readCount] = static_cast<int>(bytes.size());
    device->readResult[device->readCount] = result;
    ++device->readCount;
  }
  std::string Written() const { return std::string(device->written, device->writtenLength); }
  // The bytes each write moved, not those asked for; the two differ once writeLimit is below the
  // request.
  std::vector<int> WriteSizes() const {
    std::vector<int> sizes;
    for (int i = 0; i < device->writeCount; ++i) sizes.push_back(device->writes[i].moved);
    return sizes;
  }
  // Forgets the recorded writes only. writeLimit, writeResult and the queued answers stay as they
  // are.
  void ClearWrites() {
    device->writeCount = 0;
    device->writtenLength = 0;
  }

  std::unique_ptr<platform::DynamicLibrary> runtime;
  Usb0Standin *device = nullptr;
};

TEST_F(UsbLinkWin, WithoutRuntimeOpenFailsAndOtherLinksWork) {
  RebindUsbRuntimeForTesting("vantrel-test-no-usb-runtime.dll");
  EXPECT_EQ(Open(), nullptr);
  EXPECT_EQ(device->initCalls, 0);
  StageSampleBarcodes();
  TestLink other;
  EXPECT_EQ(KQ_SetBarcode(other.Handle()), 1);
  EXPECT_EQ(other.Wire(), SampleBarcodeDownload());

  // One failed open must not be remembered: with the right name bound again, the same process can
  // open the device.
  RebindUsbRuntimeForTesting(kRuntimeName);
  EXPECT_TRUE(Open());
}

// Runs the host program in folder with the current folder cwd; its exit
// code, or -1 when it could not be run or did not end in time.
int RunHost(const std::filesystem::path &program, const std::filesystem::path &cwd) {
  // Quoted because the path may hold spaces, and kept in a string of its own because
  // CreateProcessW may write into the command line.
  std::wstring command = L"\"" + program.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.wstring().c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                      nullptr, cwd.wstring().c_str(), &startup, &process)) {
    return -1;
  }
  // Stays -1 when the wait fails or times out; the exit code 1 given to TerminateProcess is not
  // read back.
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &code);
  } else {
    TerminateProcess(process.hProcess, 1);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

// A libusb0.dll left in the host's current folder never runs in the host:
// the runtime is looked for only in the system folder and beside the
// host program, where a private copy still works.
TEST(UsbRuntimeSearch, APlantedLibusb0IsNotLoadedButOneBesideTheHostIs) {
  namespace fs = std::filesystem;
  ScratchFolder dir;
  ASSERT_TRUE(dir.Ok());
  const fs::path host = dir.Path("host"), cwd = dir.Path("cwd");
  fs::create_directories(host);
  fs::create_directories(cwd);
  const fs::path program = host / "usb_plant_host.exe";
  fs::copy_file(VANTREL_PLANT_HOST, program);
  // At first the only copy is in the current folder. The library writes its marker beside itself,
  // so the marker's folder tells which copy was loaded.
  fs::copy_file(VANTREL_PLANTED_USB0, cwd / kRuntimeName);
  EXPECT_EQ(RunHost(program, cwd), 0);
  EXPECT_FALSE(fs::exists(cwd / "planted-marker.txt")) << "the planted library ran in the host";

  // The copy in the current folder stays for the second run, so the host now has both within reach
  // and must take the one beside it.
  fs::copy_file(VANTREL_PLANTED_USB0, host / kRuntimeName);
  EXPECT_EQ(RunHost(program, cwd), 0);
  EXPECT_TRUE(fs::exists(host / "planted-marker.txt")) << "the copy beside the host was not loaded";
  EXPECT_FALSE(fs::exists(cwd / "planted-marker.txt"));
}

TEST_F(UsbLinkWin, OpensTheLastMatchingDeviceOnAnyBusAndReleasesItAtTheEnd) {
  device->deviceCount = 4;
  // Devices 0 and 2 match, one on each bus. Index 2 is therefore reached only by a walk that goes
  // on to the second bus and prefers the later match to device 0.
  const uint16_t products[] = {kProduct, 0x0C02, kProduct, 0x0C03};
  for (int i = 0; i < 4; ++i) {
    device->vendorId[i] = kVendor;
    device->productId[i] = products[i];
  }
  {
    OwnedLink link = Open();
    ASSERT_TRUE(link);
    EXPECT_EQ(device->lastOpened, 2);  // the first device of the second bus
    EXPECT_EQ(device->liveHandles, 1);
    EXPECT_GE(device->initCalls, 1);
    EXPECT_EQ(device->configuration, 1);
    EXPECT_EQ(device->claimedInterface, 0);
  }
  EXPECT_EQ(device->releasedInterface, 0);
  EXPECT_EQ(device->liveHandles, 0);
}

TEST_F(UsbLinkWin, RefusedOpensLeaveNothingOpen) {
  struct Case {
    const char *name;
    int vendor;
    int product;
    int bufferSize;
    std::function<void(Usb0Standin &)> arrange;
  };
  // The cases fail at different depths. Where the configuration or the interface is refused, the
  // device has already been opened, so its handle must be closed again for liveHandles to be 0.
  const Case cases[] = {
      {"no such product", kVendor, 0x0C02, 1024, nullptr},
      {"id beyond 16 bits", kVendor + 0x10000, kProduct, 1024, nullptr},
      {"no devices", kVendor, kProduct, 1024, [](Usb0Standin &d) { d.deviceCount = 0; }},
      {"device will not open", kVendor, kProduct, 1024,
       [](Usb0Standin &d) { d.openFails[0] = true; }},
      {"configuration refused", kVendor, kProduct, 1024,
       [](Usb0Standin &d) { d.setConfigurationResult = -5; }},
      {"interface refused", kVendor, kProduct, 1024, [](Usb0Standin &d) { d.claimResult = -16; }},
      {"no transfer size", kVendor, kProduct, 0, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    reinterpret_cast<void (*)(uint16_t, uint16_t)>(runtime->Symbol("vantrel_usb0_reset"))(kVendor,
                                                                                          kProduct);
    if (c.arrange) c.arrange(*device);
    EXPECT_EQ(Open(c.bufferSize, c.vendor, c.product), nullptr);
    EXPECT_EQ(device->liveHandles, 0);
  }
}

TEST_F(UsbLinkWin, LongLineGoesOutInTransfersOfTheBufferSize) {
  std::string line(2498, 'a');
  // A repeating alphabet shows a lost or repeated piece: neither 1024 nor 1000 is a multiple of
  // 26, so each transfer begins at another letter than the one before.
  for (std::size_t i = 0; i < line.size(); ++i) line[i] = static_cast<char>('a' + i % 26);
  line += "\r\n";
  struct Case {
    int writeLimit;
    std::vector<int> sizes;
  };
  // The line is 2498 + 2 = 2500 bytes. Unlimited writes move 1024 + 1024 + 452; with at most 1000
  // moved per write, the next one must go on after the bytes really moved, giving 1000 + 1000 +
  // 500.
  const Case cases[] = {{-1, {1024, 1024, 452}}, {1000, {1000, 1000, 500}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.writeLimit);
    ClearWrites();
    device->writeLimit = c.writeLimit;
    OwnedLink link = Open(1024);
    ASSERT_TRUE(link);
    EXPECT_TRUE(Client(link).SendLine(line));
    EXPECT_EQ(Written(), line);
    EXPECT_EQ(WriteSizes(), c.sizes);
    for (int i = 0; i < device->writeCount; ++i) {
      EXPECT_EQ(device->writes[i].endpoint, 0x02);
      EXPECT_LE(device->writes[i].size, 1024);
      EXPECT_EQ(device->writes[i].timeoutMs, kTimeoutMs);
    }
  }
}

TEST_F(UsbLinkWin, FailedOrEmptyWritesFailTheSendOnce) {
  // A time-out, another error, and a write that moves nothing, which
  // would otherwise be repeated for ever.
  struct Case {
    int writeLimit;
    int writeResult;
  };
  for (const Case c : {Case{-1, kUsb0TimedOut}, Case{-1, -5}, Case{0, 0}}) {
    SCOPED_TRACE(c.writeResult);
    OwnedLink link = Open();
    ASSERT_TRUE(link);
    // Cleared after the open, so that the count below holds the writes of this one send.
    ClearWrites();
    device->writeLimit = c.writeLimit;
    device->writeResult = c.writeResult;
    EXPECT_FALSE(Client(link).SendLine("DWL\tBAR\t\r\n"));
    EXPECT_EQ(device->writeCount, 1);
    // Put back before the link closes at the end of this pass and the next pass opens a new one.
    device->writeLimit = -1;
    device->writeResult = 0;
  }
}

TEST_F(UsbLinkWin, ReceivedBytesBecomeLinesAcrossReadsAndTimeOuts) {
  OwnedLink link = Open(8);
  ASSERT_TRUE(link);
  // Seven bytes, within the transfer size of 8: two whole lines and the start of a third, which
  // the time-out then cuts off from its end.
  Answer("A\r\nB\r\nC");
  Answer("", kUsb0TimedOut);
  Answer("D\r\n");
  std::string line;
  ASSERT_TRUE(Client(link).ReceiveLine(line));
  EXPECT_EQ(line, "A");
  ASSERT_TRUE(Client(link).ReceiveLine(line));
  EXPECT_EQ(line, "B");
  // The time-out fails the receive and keeps the "C" it had begun.
  EXPECT_FALSE(Client(link).ReceiveLine(line));
  ASSERT_TRUE(Client(link).ReceiveLine(line));
  EXPECT_EQ(line, "CD");
  for (int i = 0; i < device->readCalls; ++i) {
    EXPECT_EQ(device->reads[i].endpoint, 0x81);
    EXPECT_EQ(device->reads[i].size, 8);
    EXPECT_EQ(device->reads[i].timeoutMs, kTimeoutMs);
  }
}

TEST_F(UsbLinkWin, ADeviceThatNeverEndsItsLineIsGivenUpOn) {
  // With 64 KiB per read, sixteen reads make exactly 1 MiB and the seventeenth is the first to
  // pass it.
  OwnedLink link = Open(64 * 1024);
  ASSERT_TRUE(link);
  device->idleReadsFill = true;
  std::string line;
  EXPECT_FALSE(Client(link).ReceiveLine(line));
  // Given up on the first read past the bound of 1 MiB.
  EXPECT_EQ(device->readCalls, 17);
  // What it had gathered is dropped: a proper line after it stands alone.
  device->idleReadsFill = false;
  Answer("END\r\n");
  ASSERT_TRUE(Client(link).ReceiveLine(line));
  EXPECT_EQ(line, "END");
}

TEST_F(UsbLinkWin, BarcodeDownloadAndUpload) {
  OwnedLink link = Open(16);
  ASSERT_TRUE(link);
  StageSampleBarcodes();
  // Cut into pieces of 16 bytes, the link's transfer size, so no answer is longer than one read
  // asks for. Queued before the call because the download ends by reading the clock.
  for (std::size_t at = 0; at < kClockAnswer.size(); at += 16) Answer(kClockAnswer.substr(at, 16));
  ASSERT_EQ(KQ_SetBarcode(link.get()), 1);
  EXPECT_EQ(Written(), SampleBarcodeDownload() + kClockRead);
  for (int size : WriteSizes()) EXPECT_LE(size, 16);

  // Leaves just the upload's requests in Written(). The read answers need no clearing, as new ones
  // are added behind those already used.
  ClearWrites();
  const std::string answer = SampleBarcodeAnswer();
  for (std::size_t at = 0; at < answer.size(); at += 16) Answer(answer.substr(at, 16));
  ASSERT_EQ(KQ_GetBarcode(link.get(), 0), 1);
  EXPECT_EQ(Written(), "UPL\tBAR\t0\t\r\nUPL\tEND\t\r\n");
  ExpectSampleBarcodesUploaded(link.get());
}

}  // namespace
}  // namespace vantrel::test
