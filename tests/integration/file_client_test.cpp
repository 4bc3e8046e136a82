// The script-file link on real files in a temporary folder: the exact bytes
// of the script, answers taken from an answer file, and the cases where the
// plain rules would lose data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "links/file_client.h"
#include "sim_files.h"
#include "vantrel/vantrel.h"

namespace {

using vantrel::CFileClient;
using vantrel::test::ReadFile;
using vantrel::test::TempDir;
using vantrel::test::WriteFile;

// The link frames each script with these two lines. The trailer is written when the link closes,
// so a test closes its link before it reads the script, and a link that sent nothing still leaves
// kHeader + kTrailer.
const std::string kHeader = "ECS\tVER\t100\t\r\n";
const std::string kTrailer = "END\tECS\t\r\n";
// The fields are the number, the name, four parameters and the pattern. StageTwoBarcodes sets no
// parameters for this record, so the zeros are what KQ_InitBarcode leaves.
const std::string kBar1 = "BAR\t1\tEAN\t0\t0\t0\t0\tF2NNNNNC\t\r\n";
// The CR LF inside the name is written as one \v, since a real line end would cut the record line
// in two. The pattern is the default from KQ_InitBarcode, because the second record sets none.
const std::string kBar2 = "BAR\t2\tTwo\vlines\t5\t6\t7\t8\tA000A000A000A000A000A000\t\r\n";

// Fills the library's list of barcodes to download. That list belongs to no link, so it may be
// staged before or after a link is opened, and KQ_SetFirstBarcode must empty it first or older
// records would be sent too.
void StageTwoBarcodes() {
  BarcodeRecord r;
  KQ_SetFirstBarcode();
  KQ_InitBarcode(&r);
  r.Number = 1;
  std::strcpy(r.Name, "EAN");
  std::strcpy(r.Pattern, "F2NNNNNC");
  KQ_SetNextBarcode(&r);
  // The same struct is used again. Without this second reset, record 2 would carry the pattern
  // F2NNNNNC of record 1 instead of the default that kBar2 expects.
  KQ_InitBarcode(&r);
  r.Number = 2;
  std::strcpy(r.Name, "Two\r\nlines");
  r.Param1 = 5;
  r.Param2 = 6;
  r.Param3 = 7;
  r.Param4 = 8;
  KQ_SetNextBarcode(&r);
}

class ScriptFile : public ::testing::Test {
 protected:
  // The staged barcodes outlive the link and the test.
  // OnlyAScriptFileRefusesUploadsAndTakesDownloadsAndClears counts on an empty list, so each test
  // clears it on the way out.
  void TearDown() override { KQ_SetFirstBarcode(); }

  // Writes the two-barcode script and returns its path.
  std::string WriteTwoBarcodeScript() {
    std::string script = dir.Path("bar.ecs");
    KQ_Link *link = KQ_OpenFile(nullptr, script.c_str());
    // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and so cannot be used
    // in a function that returns a string.
    EXPECT_NE(link, nullptr);
    StageTwoBarcodes();
    EXPECT_EQ(KQ_SetBarcode(link), 1);
    KQ_Close(link);
    return script;
  }

  // gtest builds a new fixture for every test, so the tests can use the same file names, such as
  // s.ecs and a.ans, without meeting each other's files.
  TempDir dir;
};

TEST_F(ScriptFile, TwoBarcodesGiveExactlyTheScript) {
  std::string script = WriteTwoBarcodeScript();
  EXPECT_EQ(ReadFile(script),
            kHeader + "DWL\tBAR\t\r\n" + kBar1 + kBar2 + "END\tBAR\t\r\n" + kTrailer);
}

TEST_F(ScriptFile, TheScriptAnswersTheUploadOfItsTable) {
  std::string script = WriteTwoBarcodeScript();
  KQ_Link *link = KQ_OpenFile(script.c_str(), nullptr);
  ASSERT_NE(link, nullptr);
  // KQ_GetBarcode reports success as 1, and KQ_GetFirstBarcode then gives the number of records
  // received. The number passed does not narrow the answer here: -1 and 0 both deliver the whole
  // block.
  ASSERT_EQ(KQ_GetBarcode(link, -1), 1);
  ASSERT_EQ(KQ_GetFirstBarcode(link), 2);
  BarcodeRecord r;
  ASSERT_EQ(KQ_GetNextBarcode(link, &r), 1);
  EXPECT_EQ(r.Number, 1);
  EXPECT_STREQ(r.Name, "EAN");
  EXPECT_STREQ(r.Pattern, "F2NNNNNC");
  ASSERT_EQ(KQ_GetNextBarcode(link, &r), 1);
  EXPECT_EQ(r.Number, 2);
  EXPECT_STREQ(r.Name, "Two\r\nlines");
  EXPECT_EQ(r.Param4, 8);
  // The block is found again from the start on every request.
  EXPECT_EQ(KQ_GetBarcode(link, 0), 1);
  // Still 2 and not 4: a new upload replaces the records of the one before.
  EXPECT_EQ(KQ_GetFirstBarcode(link), 2);
  KQ_Close(link);
}

TEST_F(ScriptFile, NeitherFileGivesNoLink) {
  EXPECT_EQ(KQ_OpenFile(nullptr, nullptr), nullptr);
  std::string missing = dir.Path("missing.ans");
  std::string noFolder = dir.Path("no/such/folder.ecs");
  EXPECT_EQ(KQ_OpenFile(missing.c_str(), noFolder.c_str()), nullptr);
}

// A folder named as the answer file opens but cannot be read: the link has
// no answers, and the script file still works.
TEST_F(ScriptFile, AFolderAsAnswerFileCountsAsNotOpened) {
  std::string folder = dir.Path(".");
  EXPECT_EQ(KQ_OpenFile(folder.c_str(), nullptr), nullptr);
  std::string script = dir.Path("s.ecs");
  KQ_Link *link = KQ_OpenFile(folder.c_str(), script.c_str());
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(KQ_GetBarcode(link, 1), 0);
  EXPECT_EQ(KQ_ClearBarcode(link, 1), 1);
  KQ_Close(link);
  EXPECT_EQ(ReadFile(script), kHeader + "CLR\tBAR\t1\t\r\nCLR\tEND\t\r\n" + kTrailer);
}

TEST_F(ScriptFile, OnlyAnAnswerFileRefusesDownloadsAndServesUploads) {
  std::string answer = dir.Path("a.ans");
  WriteFile(answer, "DWL\tBAR\t\r\n" + kBar1 + "END\tBAR\t\r\n");
  KQ_Link *link = KQ_OpenFile(answer.c_str(), nullptr);
  ASSERT_NE(link, nullptr);
  StageTwoBarcodes();
  EXPECT_EQ(KQ_SetBarcode(link), 0);
  // Both calls fail for want of a script file, although two barcodes are staged. The final
  // comparison shows that the answer file gets no frame and no records.
  EXPECT_EQ(KQ_ClearBarcode(link, 1), 0);
  EXPECT_EQ(KQ_GetBarcode(link, 1), 1);
  EXPECT_EQ(KQ_GetFirstBarcode(link), 1);
  KQ_Close(link);
  EXPECT_EQ(ReadFile(answer), "DWL\tBAR\t\r\n" + kBar1 + "END\tBAR\t\r\n");
}

TEST_F(ScriptFile, OnlyAScriptFileRefusesUploadsAndTakesDownloadsAndClears) {
  std::string script = dir.Path("s.ecs");
  KQ_Link *link = KQ_OpenFile(nullptr, script.c_str());
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(KQ_GetBarcode(link, 1), 0);
  // The number goes out as an unsigned 32-bit value, so -1 appears in the script as 4294967295.
  EXPECT_EQ(KQ_ClearBarcode(link, -1), 1);
  // Nothing is staged, yet the download succeeds and writes its DWL and END lines with no record
  // between them.
  EXPECT_EQ(KQ_SetBarcode(link), 1);
  KQ_Close(link);
  EXPECT_EQ(ReadFile(script), kHeader + "CLR\tBAR\t4294967295\t\r\nCLR\tEND\t\r\n" +
                                  "DWL\tBAR\t\r\nEND\tBAR\t\r\n" + kTrailer);
}

TEST_F(ScriptFile, MissingBlockFailsWhileABlockFurtherDownIsFound) {
  std::string answer = dir.Path("a.ans");
  WriteFile(answer, "DWL\tDEP\t\r\nEND\tDEP\t\r\n"
                    "DWL\tCLS\t\r\nCLS\t1\tFruit\t10\t\r\nCLS\t2\tVeg\t11\t\r\nEND\tCLS\t\r\n");
  KQ_Link *link = KQ_OpenFile(answer.c_str(), nullptr);
  ASSERT_NE(link, nullptr);
  // This search runs through the whole file without finding BAR. The class upload after it still
  // succeeds, so a failed search does not use up the answers.
  EXPECT_EQ(KQ_GetBarcode(link, 1), 0);
  EXPECT_EQ(KQ_GetClass(link, 1), 1);
  EXPECT_EQ(KQ_GetFirstClass(link), 2);
  WriteFile(answer, "");  // read when the link opened; later changes do not count
  EXPECT_EQ(KQ_GetBarcode(link, 1), 0);
  EXPECT_EQ(KQ_GetClass(link, 1), 1);
  KQ_Close(link);
}

// The font and bitmap downloads hand each record line over in pieces; the
// script must hold the lines whole, and it answers uploads afterwards.
TEST_F(ScriptFile, FontAndBitmapsReachTheScriptWhole) {
  std::string font = dir.Path("font.bin"), logo = dir.Path("logo.bin"), icon = dir.Path("icon.bin");
  std::string fontBytes(600, '\x4a');  // 1200 characters: two pieces
  WriteFile(font, fontBytes);
  // The length is given because the first byte is zero; without it the string would end there and
  // be empty.
  WriteFile(logo, std::string("\x00\xff", 2));
  WriteFile(icon, std::string(520, '\x01'));
  ASSERT_EQ(KQ_LoadFont(font.c_str()), 1);
  ASSERT_EQ(KQ_LoadBitmap(2, logo.c_str()), 1);
  ASSERT_EQ(KQ_LoadBitmap(7, icon.c_str()), 1);

  std::string script = dir.Path("all.ecs");
  KQ_Link *link = KQ_OpenFile(nullptr, script.c_str());
  ASSERT_NE(link, nullptr);
  StageTwoBarcodes();
  EXPECT_EQ(KQ_SetBarcode(link), 1);
  EXPECT_EQ(KQ_SetFont(link), 1);
  EXPECT_EQ(KQ_SetBitmap(link), 1);
  KQ_Close(link);

  // Each byte becomes two characters, one for each half, high half first, as 0x40 plus its value.
  // So 0x4a gives D (0x44) and J (0x4a), 0x01 gives @A, and the logo bytes 0x00 0xff give @@OO.
  std::string fontText, iconText;
  for (int i = 0; i < 600; ++i) fontText += "DJ";
  for (int i = 0; i < 520; ++i) iconText += "@A";
  EXPECT_EQ(ReadFile(script), kHeader + "DWL\tBAR\t\r\n" + kBar1 + kBar2 + "END\tBAR\t\r\n" +
                                  "DWL\tFNT\t\r\nFNT\t" + fontText + "\t\r\n" + "END\tFNT\t\r\n" +
                                  "DWL\tBMP\t\r\nBMP\t2\t@@OO\t\r\nBMP\t7\t" + iconText +
                                  "\t\r\nEND\tBMP\t\r\n" + kTrailer);

  link = KQ_OpenFile(script.c_str(), nullptr);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(KQ_GetBarcode(link, 1), 1);
  EXPECT_EQ(KQ_GetFirstBarcode(link), 2);
  KQ_Close(link);
}

// KQ_Close reads the clock before the link goes: the request stays out of
// the script and is answered from a "TIM" block when there is one.
TEST_F(ScriptFile, TheClockReadingIsAnsweredFromTheFile) {
  std::string answer = dir.Path("a.ans"), script = dir.Path("s.ecs");
  WriteFile(answer, "DWL\tTIM\t\r\nTIM\t24\t2\t29\t13\t14\t15\t\r\nEND\tTIM\t\r\n");
  KQ_Link *link = KQ_OpenFile(answer.c_str(), script.c_str());
  ASSERT_NE(link, nullptr);
  TimeRecord t{};
  ASSERT_EQ(KQ_GetTime(link, &t), 1);
  EXPECT_EQ(t.Year, 2024);
  EXPECT_EQ(t.Month, 2);
  EXPECT_EQ(t.Second, 15);
  KQ_Close(link);
  EXPECT_EQ(ReadFile(script), kHeader + kTrailer);

  // Without a block the reading fails quietly and the link still closes.
  link = KQ_OpenFile(nullptr, script.c_str());
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(KQ_GetTime(link, &t), 0);
  KQ_Close(link);
  // One header and one trailer only: opening the script again replaced the earlier content instead
  // of adding to it.
  EXPECT_EQ(ReadFile(script), kHeader + kTrailer);
}

// Result and record count are checked apart, since an upload that fails midway keeps the records
// it had read: a block without END gives 0 but 2 records. An END line without its line end does
// not count as END, while the END of another table does end the block, with success.
TEST_F(ScriptFile, AnswerFileLineEnds) {
  struct Case {
    const char *name;
    std::string file;
    int result;
    int records;
  } cases[] = {
      {"CR LF", "DWL\tBAR\t\r\n" + kBar1 + "END\tBAR\t\r\n", 1, 1},
      {"LF", "DWL\tBAR\t\nBAR\t1\tEAN\t\nEND\tBAR\t\n", 1, 1},
      {"last line without line end", "DWL\tBAR\t\r\n" + kBar1 + "END\tBAR\t", 0, 1},
      {"block without END", "DWL\tBAR\t\r\n" + kBar1 + kBar2, 0, 2},
      {"END of a later block", "DWL\tBAR\t\r\n" + kBar1 + "DWL\tCLS\t\r\nEND\tCLS\t\r\n", 1, 1},
      {"code must match exactly", "DWL\tBARX\t\r\n" + kBar1 + "END\tBAR\t\r\n", 0, 0},
      {"blocks in any order",
       "DWL\tCLS\t\r\nEND\tCLS\t\r\nDWL\tBAR\t\r\n" + kBar2 + "END\tBAR\t\r\n", 1, 1},
  };
  for (const Case &c : cases) {
    std::string answer = dir.Path("a.ans");
    WriteFile(answer, c.file);
    KQ_Link *link = KQ_OpenFile(answer.c_str(), nullptr);
    ASSERT_NE(link, nullptr) << c.name;
    EXPECT_EQ(KQ_GetBarcode(link, 1), c.result) << c.name;
    EXPECT_EQ(KQ_GetFirstBarcode(link), c.records) << c.name;
    KQ_Close(link);
  }
}

TEST_F(ScriptFile, CrLfOfTheAnswerFileArrivesAsLfButALoneCrStays) {
  std::string answer = dir.Path("a.ans");
  WriteFile(answer, "DWL\tBAR\t\r\nBAR\t3\ta\rb\t\r\nEND\tBAR\t\r\n");
  KQ_Link *link = KQ_OpenFile(answer.c_str(), nullptr);
  ASSERT_NE(link, nullptr);
  ASSERT_EQ(KQ_GetBarcode(link, 1), 1);
  BarcodeRecord r;
  KQ_GetFirstBarcode(link);
  ASSERT_EQ(KQ_GetNextBarcode(link, &r), 1);
  EXPECT_STREQ(r.Name, "a\rb");
  // The line stops after the name, so the missing pattern keeps its default.
  EXPECT_STREQ(r.Pattern, "A000A000A000A000A000A000");
  KQ_Close(link);
}

TEST_F(ScriptFile, SameFileForScriptAndAnswers) {
  std::string script = WriteTwoBarcodeScript();
  // The answers have to be read before the script is opened for writing, which empties the file.
  // The count of 2 shows that they were, and the bare frame left at the end shows that the old
  // content is gone.
  KQ_Link *link = KQ_OpenFile(script.c_str(), script.c_str());
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(KQ_GetBarcode(link, 1), 1);
  EXPECT_EQ(KQ_GetFirstBarcode(link), 2);
  KQ_Close(link);
  EXPECT_EQ(ReadFile(script), kHeader + kTrailer);
}

// What the link does with each byte string handed to it: the lines without
// TAB and the "UPL" lines stay out of the script, everything else goes in
// whole, pieces of one line joined.
TEST_F(ScriptFile, WhatReachesTheScript) {
  // What is kept is decided for the text handed over, not line by line: "no tab here" and "note"
  // stay because their text has a TAB elsewhere. A piece without TAB, such as "@@DJ", stays when
  // it continues an open line. A leading UPL line is cut off and the rest goes in. No line end is
  // added to an unended piece, so "no end" is followed directly by the trailer.
  struct Case {
    const char *name;
    std::vector<std::string> sends;
    std::string script;
  } cases[] = {
      {"line without TAB", {"hello\r\n", "x"}, ""},
      {"request lines", {"UPL\tBAR\t1\t\r\n", "UPL\tEND\t\r\n"}, ""},
      {"pieces of one line", {"FNT\t", "@@DJ", "OO", "\t\r\n"}, "FNT\t@@DJOO\t\r\n"},
      {"many lines at once",
       {"DWL\tPLU\t\r\nPLU\t1\t\r\nno tab here\r\nEND\tPLU\t\r\n"},
       "DWL\tPLU\t\r\nPLU\t1\t\r\nno tab here\r\nEND\tPLU\t\r\n"},
      {"text whose first line has no TAB", {"note\r\nDWL\tPLU\t\r\n"}, "note\r\nDWL\tPLU\t\r\n"},
      {"text of lines without TAB", {"one\r\ntwo\r\n"}, ""},
      {"request before the rest of a text",
       {"UPL\tBAR\t\r\nDWL\tBAR\t\r\nEND\tBAR\t\r\n"},
       "DWL\tBAR\t\r\nEND\tBAR\t\r\n"},
      {"unended piece, then a request", {"DWL\tPLU\tno end", "UPL\tTIM\t\r\n"}, "DWL\tPLU\tno end"},
      {"unended piece at close", {"DWL\tPLU\t\nPLU\t1\t\n"}, "DWL\tPLU\t\nPLU\t1\t\n"},
      {"unended text without TAB, then a line", {"hello", "DWL\tBAR\t\r\n"}, "DWL\tBAR\t\r\n"},
  };
  for (const Case &c : cases) {
    std::string script = dir.Path("s.ecs");
    {
      // The class is used directly so that the test chooses the pieces. The inner block ends the
      // link, and with it writes the trailer, before the script is read.
      CFileClient link(nullptr, script.c_str());
      // Text that is left out still counts as sent, so SendLine must return true for it. Only
      // texts starting with UPL may fail, as this link has no answer file.
      for (const std::string &s : c.sends)
        EXPECT_TRUE(link.SendLine(s) || s.starts_with("UPL")) << c.name;
    }
    EXPECT_EQ(ReadFile(script), kHeader + c.script + kTrailer) << c.name;
  }
}

}  // namespace
