// Reports, print formats, the custom table, fonts and bitmaps through the
// simulator over TCP: what the library sends comes back identical, and the
// reports seeded into the simulator's state read and clear as a scale's do.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "owned_link.h"
#include "sim_files.h"
#include "sim_process.h"
#include "exports/handle.h"
#include "tables/font_bitmap.h"
#include "vantrel/vantrel.h"

namespace vantrel::test {
namespace {

// These tests push records through the library's exported calls to a simulator process and judge
// them by field values, by whole-record comparison or by the raw lines of an upload. Outgoing
// records are staged with SetFirst and SetNext calls, which take no link, and one Set call then
// downloads them over the link. Coming back, a Get call uploads the table, GetFirst returns how
// many records there are and GetNext hands them out one at a time. Definitions, fonts and bitmaps
// are also loaded without a link, so they must be in place before the download that uses them.
constexpr int kIoMs = 2000;

OwnedLink Connect(const SimProcess &sim) {
  return OwnedLink(KQ_Connect(sim.Address().c_str(), 1000, kIoMs, 0, 1024, 0));
}

// What the scale holds of a table nothing in the library reads back, asked
// on the same connection so that it comes after the download was taken in.
std::string UploadLines(KQ_Link *link, std::string_view code) {
  CClient &client = *FromHandle(link);
  std::string command = "UPL\t" + std::string(code) + "\t0\t\r\n";
  // The marker matches no upload answer, so a failed send shows plainly in the caller's
  // comparison.
  if (!client.SendLine(command)) return "<send failed>";
  std::string all, line;
  // A failed receive also ends the loop. The text gathered so far is then returned without its END
  // line, and the caller's comparison fails.
  while (client.ReceiveLine(line)) {
    all += line + "\n";
    if (line.rfind("END\t", 0) == 0) break;
  }
  client.SendLine("UPL\tEND\t\r\n");
  return all;
}

// Two reports in the simulator's state file, number 5 with two details and
// number 3 with one.
const std::string kReports =
    "ECS\tVER\t100\t\r\n"
    "DWL\tREP\t\r\n"
    "REP\t24\t6\t30\t17\t45\t10\t5\t1\t2\t\r\n"
    "RES\t101\t1250,3\t2\t3\t4\t199,2\t5\t6\t7\t8\tApples\tRed\t\t\t0,0\tA1\t\r\n"
    "RES\t102\t\r\n"
    "REE\t\r\n"
    "REP\t24\t7\t1\t8\t0\t0\t3\t0\t0\t\r\n"
    "RES\t201\t5\t\r\n"
    "REE\t\r\n"
    "END\tREP\t\r\n"
    "END\tECS\t\r\n";

TEST(NestedRoundTrip, ReportsSeededInTheSimulatorReadAndClear) {
  TempDir dir;
  std::string state = dir.Path("scale.ecs");
  // The file must exist before the simulator starts, since its path is handed over on the command
  // line.
  WriteFile(state, kReports);
  SimProcess sim({"--state", state});
  OwnedLink link = Connect(sim);
  ASSERT_NE(link, nullptr);

  EXPECT_EQ(KQ_GetReport(link.get(), 0), 5);
  // One record comes back per RES line, not per report: two for number 5 and one for number 3.
  ASSERT_EQ(KQ_GetFirstReport(link.get()), 3);
  std::vector<ReportRecord> r(3);
  for (ReportRecord &record : r) ASSERT_EQ(KQ_GetNextReport(link.get(), &record), 1);
  EXPECT_EQ(r[0].Year, 2024);
  EXPECT_EQ(r[0].Second, 10);
  EXPECT_EQ(r[0].ReportNumber, 5);
  // A weight or price travels as digits, a comma and the number of decimals: 1250,3 is 1.250 and
  // 199,2 is 1.99. Without a comma, as in the last report's 5, the value is whole.
  EXPECT_DOUBLE_EQ(r[0].Detail2, 1.25);
  EXPECT_DOUBLE_EQ(r[0].Detail6, 1.99);
  EXPECT_STREQ(r[0].Detail11, "Apples");
  EXPECT_STREQ(r[0].Detail16, "A1");
  EXPECT_EQ(r[1].Detail1, 102);
  EXPECT_STREQ(r[1].Detail11, "Apples");  // inherited from the longer line before
  EXPECT_EQ(r[2].ReportNumber, 3);
  EXPECT_EQ(r[2].Month, 7);
  EXPECT_DOUBLE_EQ(r[2].Detail2, 5.0);

  // The clear of reports up to number 5 leaves the scale without any.
  EXPECT_EQ(KQ_GetReport_Clear(link.get()), 5);
  EXPECT_EQ(KQ_GetReport(link.get(), 0), -1);
  // The three records read earlier must not linger once an upload finds no report.
  EXPECT_EQ(KQ_GetFirstReport(link.get()), 0);
}

TEST(NestedRoundTrip, PrintFormatsAndTheirItemsComeBackIdentical) {
  SimProcess sim;
  OwnedLink link = Connect(sim);
  ASSERT_NE(link, nullptr);

  std::vector<PrintFormatRecord> formats(2);
  for (std::size_t i = 0; i < formats.size(); ++i) {
    KQ_InitPrintFormat(&formats[i]);
    formats[i].Number = static_cast<int32_t>(i + 1);
    // The CR LF inside the name would end the line if it were sent as it stands, so it has to
    // survive the trip in another form.
    std::strcpy(formats[i].Name, "label\r\nwith two lines");
    std::strcpy(formats[i].TextA[15], "A16");
    std::strcpy(formats[i].TextB[0], "B1");
    formats[i].Param4 = -4;
  }
  std::vector<PrintFormatItemRecord> items(3);
  for (std::size_t i = 0; i < items.size(); ++i) {
    KQ_InitPrintFormatItem(&items[i]);
    items[i].Value1 = static_cast<int32_t>(10 + i);
    items[i].Value12 = -1;
  }
  KQ_SetFirstPrintFormat();
  for (const PrintFormatRecord &f : formats) KQ_SetNextPrintFormat(&f);
  // Items are staged under the number of their format, here 1; format 2 gets none.
  KQ_SetFirstPrintFormatItem(1);
  for (const PrintFormatItemRecord &item : items) KQ_SetNextPrintFormatItem(1, &item);
  ASSERT_EQ(KQ_SetPrintFormat(link.get()), 1);

  ASSERT_EQ(KQ_GetPrintFormat(link.get(), 0), 1);
  ASSERT_EQ(KQ_GetFirstPrintFormat(link.get()), 2);
  PrintFormatRecord f;
  for (const PrintFormatRecord &expected : formats) {
    ASSERT_EQ(KQ_GetNextPrintFormat(link.get(), &f), 1);
    // The comparison covers every byte of the record, including what follows a text's terminator.
    // Since f starts uninitialised, GetNext has to fill the record completely for this to hold.
    EXPECT_EQ(std::memcmp(&f, &expected, sizeof f), 0) << expected.Number;
  }
  ASSERT_EQ(KQ_GetFirstPrintFormatItem(link.get(), 1), 3);
  PrintFormatItemRecord item;
  for (const PrintFormatItemRecord &expected : items) {
    ASSERT_EQ(KQ_GetNextPrintFormatItem(link.get(), 1, &item), 1);
    EXPECT_EQ(std::memcmp(&item, &expected, sizeof item), 0) << expected.Value1;
  }
  // A format without items reports zero rather than those of format 1.
  EXPECT_EQ(KQ_GetFirstPrintFormatItem(link.get(), 2), 0);
}

TEST(NestedRoundTrip, CustomRecordsComeBackIdentical) {
  TempDir dir;
  std::string definition = dir.Path("custom.def");
  // The definition names exactly the fields filled below, with TEXT 2 ahead of TEXT 0, so fields
  // must go by their index and not by their position in the line.
  WriteFile(definition, "PLX\r\nID\r\nTEXT\t2\r\nDEC\t5\r\nINT\t39\r\nTEXT\t0\r\n");
  ASSERT_EQ(KQ_LoadCustom(definition.c_str()), 1);
  SimProcess sim;
  OwnedLink link = Connect(sim);
  ASSERT_NE(link, nullptr);

  std::vector<CustomRecord> records(2);
  KQ_SetFirstCustom();
  for (std::size_t i = 0; i < records.size(); ++i) {
    CustomRecord &r = records[i];
    KQ_InitCustom(&r);
    r.Id = static_cast<int32_t>(i + 7);
    std::strcpy(r.Text[2], "two\r\nlines");
    std::strcpy(r.Text[0], "zero");
    // -1.25 is exact in binary, so rounding cannot upset the byte comparison.
    r.Dec[5] = -1.25;
    r.Int[39] = -3;
    KQ_SetNextCustom(&r);
  }
  ASSERT_EQ(KQ_SetCustom(link.get()), 1);
  ASSERT_EQ(KQ_GetCustom(link.get(), 0), 1);
  ASSERT_EQ(KQ_GetFirstCustom(link.get()), 2);
  CustomRecord back;
  for (const CustomRecord &expected : records) {
    ASSERT_EQ(KQ_GetNextCustom(link.get(), &back), 1);
    EXPECT_EQ(std::memcmp(&back, &expected, sizeof back), 0) << expected.Id;
  }
}

TEST(NestedRoundTrip, FontAndBitmapsArriveAsOneLineEach) {
  TempDir dir;
  // The loaded font and bitmaps are shared by the whole process; leftovers from another test would
  // add lines to the uploads.
  TheFontBitmaps() = {};
  std::string font(1500, '\0');
  // The cast wraps after 255, so the 1500 bytes run through all values, among them NUL, tab, CR
  // and LF, which would break a line if sent raw.
  for (std::size_t i = 0; i < font.size(); ++i) font[i] = static_cast<char>(i);
  WriteFile(dir.Path("font.bin"), font);
  // The explicit length keeps the leading NUL from ending the string at once.
  WriteFile(dir.Path("logo.bmp"), std::string("\x00\x4a\xff", 3));
  ASSERT_EQ(KQ_LoadFont(dir.Path("font.bin").c_str()), 1);
  ASSERT_EQ(KQ_LoadBitmap(2, dir.Path("logo.bmp").c_str()), 1);
  ASSERT_EQ(KQ_LoadBitmap(7, dir.Path("logo.bmp").c_str()), 1);

  SimProcess sim;
  OwnedLink link = Connect(sim);
  ASSERT_NE(link, nullptr);
  ASSERT_EQ(KQ_SetFont(link.get()), 1);
  ASSERT_EQ(KQ_SetBitmap(link.get()), 1);

  EXPECT_EQ(UploadLines(link.get(), "FNT"), "FNT\t" + TheFontBitmaps().font + "\t\nEND\tFNT\t\n");
  // Each byte becomes two characters, high half first, each half added to '@': 00 gives @@, 4a
  // gives DJ and ff gives OO. The numbers 2 and 7 show that gaps between bitmaps are kept.
  EXPECT_EQ(UploadLines(link.get(), "BMP"), "BMP\t2\t@@DJOO\t\nBMP\t7\t@@DJOO\t\nEND\tBMP\t\n");
}

}  // namespace
}  // namespace vantrel::test
