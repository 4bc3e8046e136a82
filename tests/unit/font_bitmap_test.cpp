// Fonts and bitmaps: nibble text, the stores and the downloads that hand
// the data to the link in 1024-character pieces.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "recording_observer.h"
#include "scratch_folder.h"
#include "tables/font_bitmap.h"
#include "test_link.h"

namespace vantrel {
namespace {

using test::RecordingObserver;
using test::ScratchFolder;
using test::TestLink;

class FontBitmapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.Ok());
    TheFontBitmaps() = {};  // the stores live for the process; start each test empty
  }
  std::string File(std::string_view name, std::size_t size, char fill = 'x') {
    return folder.Write(name, std::string(size, fill));
  }
  ScratchFolder folder;
  TestLink link;
};

TEST_F(FontBitmapTest, ThreeBytesGiveSixCharacters) {
  // The length is given because the first byte is NUL and would end a plain C string.
  ASSERT_EQ(KQ_LoadFont(folder.Write("f.bin", std::string("\x00\x4a\xff", 3)).c_str()), 1);
  EXPECT_EQ(KQ_SetFont(link.Handle()), 1);
  // Each byte becomes two characters, high nibble first, each nibble added to '@' (0x40): 0x00
  // gives "@@", 0x4a gives "DJ" and 0xff gives "OO".
  EXPECT_EQ(link.sent, (std::vector<std::string>{"DWL\tFNT\t\r\n", "FNT\t", "@@DJOO", "\t\r\n",
                                                 "END\tFNT\t\r\n"}));
}

TEST_F(FontBitmapTest, LongFontGoesInPiecesWithProgress) {
  ASSERT_EQ(KQ_LoadFont(File("f.bin", 1500, '\x12').c_str()), 1);
  RecordingObserver observer;
  EXPECT_EQ(DownloadFontTable(&link, &observer), 1);
  ASSERT_EQ(link.sent.size(), 7u);
  EXPECT_EQ(link.sent[1], "FNT\t");
  std::string all;
  // Entries 0 and 1 are the DWL line and the FNT prefix; the 3000 characters follow as 1024, 1024
  // and 952.
  for (int i = 2; i <= 4; ++i) all += link.sent[static_cast<std::size_t>(i)];
  std::string expected;
  for (int i = 0; i < 1500; ++i) expected += "AB";
  EXPECT_EQ(all, expected);
  EXPECT_EQ(link.sent[2].size(), 1024u);
  EXPECT_EQ(link.sent[3].size(), 1024u);
  EXPECT_EQ(link.sent[4].size(), 952u);
  EXPECT_EQ(link.sent[5], "\t\r\n");
  EXPECT_EQ(link.sent[6], "END\tFNT\t\r\n");
  EXPECT_EQ(observer.totals, std::vector<int32_t>{3000});
  // Progress is the zero-based index of the last character sent, so the final value is 2999
  // against a total of 3000.
  EXPECT_EQ(observer.dones, (std::vector<int32_t>{1023, 2047, 2999}));
}

TEST_F(FontBitmapTest, NoFontSendsOnlyTheFrame) {
  RecordingObserver observer;
  EXPECT_EQ(DownloadFontTable(&link, &observer), 1);
  EXPECT_EQ(link.sent, (std::vector<std::string>{"DWL\tFNT\t\r\n", "END\tFNT\t\r\n"}));
  EXPECT_TRUE(observer.totals.empty());
  EXPECT_TRUE(observer.dones.empty());
}

TEST_F(FontBitmapTest, ALoadReplacesTheStoreUnlessTheFileIsEmptyOrUnreadable) {
  ASSERT_EQ(KQ_LoadFont(File("ten.bin", 10).c_str()), 1);
  ASSERT_EQ(KQ_LoadFont(File("four.bin", 4, '\x01').c_str()), 1);
  EXPECT_EQ(TheFontBitmaps().font, "@A@A@A@A");
  // An empty file counts as a successful load yet leaves the earlier font in place, which the
  // check after the failed loads confirms.
  EXPECT_EQ(KQ_LoadFont(File("empty.bin", 0).c_str()), 1);
  EXPECT_EQ(KQ_LoadFont(folder.Path("missing.bin").c_str()), 0);
  EXPECT_EQ(KQ_LoadFont(nullptr), 0);
  // A folder opens but cannot be read: a failure, not an empty file.
  EXPECT_EQ(KQ_LoadFont(folder.Path("").c_str()), 0);
  EXPECT_EQ(KQ_LoadBitmap(3, folder.Path("").c_str()), 0);
  EXPECT_EQ(TheFontBitmaps().font, "@A@A@A@A");
  // Slots count from 1 and the array from 0, so slot 3 is bitmaps[2].
  EXPECT_TRUE(TheFontBitmaps().bitmaps[2].empty());
}

TEST_F(FontBitmapTest, OnlyLoadedSlotsAreSentInSlotOrder) {
  // Slots are loaded as 7, 2, 15 so that the order sent can come only from the slot numbers.
  ASSERT_EQ(KQ_LoadBitmap(7, File("b7.bin", 1, '\x77').c_str()), 1);
  ASSERT_EQ(KQ_LoadBitmap(2, File("b2.bin", 600, '\x22').c_str()), 1);
  // This load returns 1 but stores nothing, so slot 15 gets no BMP line below.
  ASSERT_EQ(KQ_LoadBitmap(15, File("empty.bin", 0).c_str()), 1);
  RecordingObserver observer;
  EXPECT_EQ(DownloadBitmapTable(&link, &observer), 1);
  std::string slot2;
  for (int i = 0; i < 600; ++i) slot2 += "BB";
  // 600 bytes make 1200 characters, sent as 1024 and 176. The slot's prefix and its closing TAB
  // and CR LF are sends of their own.
  EXPECT_EQ(link.sent, (std::vector<std::string>{
                           "DWL\tBMP\t\r\n", "BMP\t2\t", slot2.substr(0, 1024), slot2.substr(1024),
                           "\t\r\n", "BMP\t7\t", "GG", "\t\r\n", "END\tBMP\t\r\n"}));
  // Unlike the font, bitmaps report progress by slot, not by character: the total is all 15 slots,
  // and the steps are the zero-based indexes of slots 2 and 7. Empty slots report no step.
  EXPECT_EQ(observer.totals, std::vector<int32_t>{15});
  EXPECT_EQ(observer.dones, (std::vector<int32_t>{1, 6}));
}

TEST_F(FontBitmapTest, SlotsOutsideOneToFifteenAreRefusedBeforeOpening) {
  // A FIFO with no writer blocks whoever opens it for reading, so a load
  // that returns at once cannot have opened it.
  const std::string fifo = folder.Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (int slot : {0, 16, -1}) {
    auto load = std::async(std::launch::async, [&] { return KQ_LoadBitmap(slot, fifo.c_str()); });
    // A load stuck in open would also block load.get() below, so after two seconds the test opens
    // the writing end itself. That lets the reader go on, and the test fails instead of hanging.
    if (load.wait_for(std::chrono::seconds(2)) != std::future_status::ready) {
      int writer = ::open(fifo.c_str(), O_WRONLY);  // release the reader
      if (writer >= 0) ::close(writer);
      ADD_FAILURE() << "slot " << slot << " opened the file";
    }
    EXPECT_EQ(load.get(), 0) << slot;
  }
}

TEST_F(FontBitmapTest, ClearLines) {
  EXPECT_EQ(KQ_ClearFont(link.Handle()), 1);
  // Clearing does not apply the 1 to 15 range that loading does: -1 goes out as the unsigned
  // 32-bit value 4294967295.
  EXPECT_EQ(KQ_ClearBitmap(link.Handle(), -1), 1);
  EXPECT_EQ(link.sent, (std::vector<std::string>{"CLR\tFNT\t\r\n", "CLR\tEND\t\r\n",
                                                 "CLR\tBMP\t4294967295\t\r\n", "CLR\tEND\t\r\n"}));
}

TEST_F(FontBitmapTest, AFailedPieceStopsTheDownload) {
  ASSERT_EQ(KQ_LoadFont(File("f.bin", 1500).c_str()), 1);
  ASSERT_EQ(KQ_LoadBitmap(1, File("b.bin", 1500).c_str()), 1);
  RecordingObserver observer;
  // failSendAt counts from zero: the DWL line, the FNT prefix and the first piece are sends 0 to
  // 2. The failing send is not recorded and reports no progress, and no END line follows it.
  link.failSendAt = 3;  // the second piece
  EXPECT_EQ(DownloadFontTable(&link, &observer), 0);
  EXPECT_EQ(link.sent.size(), 3u);
  EXPECT_EQ(observer.dones, std::vector<int32_t>{1023});
  TestLink other;
  other.failSendAt = 4;  // the closing TAB and CR LF
  EXPECT_EQ(KQ_SetBitmap(other.Handle()), 0);
  EXPECT_EQ(other.sent.size(), 4u);
}

}  // namespace
}  // namespace vantrel
