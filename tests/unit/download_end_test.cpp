// How every download ends on a link with a scale at the other end: with
// one clock read that the scale must answer, whatever kind of record it
// carried; and how it never begins when a record would be corrupted on
// the way. Byte for byte over an in-memory link.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "protocol/schema.h"
#include "protocol/transfer.h"
#include "tables/barcode.h"
#include "tables/keyed_tables.h"
#include "tables/plu.h"
#include "tables/print_format.h"
#include "tables/tc1.h"
#include "tables/ts1.h"
#include "scratch_folder.h"
#include "test_link.h"
#include "vantrel/vantrel.h"

namespace vantrel::test {
namespace {

const std::string kClockRead = "UPL\tTIM\t\r\nUPL\tEND\t\r\n";

std::size_t Count(const std::string &text, const std::string &part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

struct Call {
  const char *name;
  std::function<int(KQ_Link *)> run;
};

// Every host call that sends to a scale, each with something staged.
const std::vector<Call> &Downloads() {
  static const std::vector<Call> calls = {
      {"SetBarcode", [](KQ_Link *l) { return KQ_SetBarcode(l); }},
      {"ClearBarcode", [](KQ_Link *l) { return KQ_ClearBarcode(l, 3); }},
      {"SetPLU", [](KQ_Link *l) { return KQ_SetPLU(l); }},
      {"ClearPLU", [](KQ_Link *l) { return KQ_ClearPLU(l, 0); }},
      {"SetTS1", [](KQ_Link *l) { return KQ_SetTS1(l); }},
      {"SetPrintFormat", [](KQ_Link *l) { return KQ_SetPrintFormat(l); }},
      {"ClearPrintFormat", [](KQ_Link *l) { return KQ_ClearPrintFormat(l, 0); }},
      {"SetFont", [](KQ_Link *l) { return KQ_SetFont(l); }},
      {"ClearFont", [](KQ_Link *l) { return KQ_ClearFont(l); }},
      {"SetBitmap", [](KQ_Link *l) { return KQ_SetBitmap(l); }},
      {"ClearReport", [](KQ_Link *l) { return KQ_ClearReport(l, 1); }},
      {"SetInfo",
       [](KQ_Link *l) {
         InfoRecord info;
         KQ_InitInfo(&info);
         std::strcpy(info.InfText1, "Shop");
         return KQ_SetInfo(l, &info);
       }},
      {"SetTime",
       [](KQ_Link *l) {
         TimeRecord t{2026, 1, 2, 3, 4, 5};
         return KQ_SetTime(l, &t);
       }},
      {"SetRWSpec", [](KQ_Link *l) { return KQ_SetRWSpec(l, 3, 77); }},
      {"SetRWText", [](KQ_Link *l) { return KQ_SetRWText(l, 3, "Welcome\r\nin"); }},
      {"SetPassword", [](KQ_Link *l) { return KQ_SetPassword(l, 1, 1234567); }},
  };
  return calls;
}

class DownloadEnd : public testing::Test {
 protected:
  void SetUp() override {
    BarcodeRecord bar;
    KQ_InitBarcode(&bar);
    KQ_SetFirstBarcode();
    KQ_SetNextBarcode(&bar);
    PluRecord plu;
    KQ_InitPLU(&plu);
    plu.Price = 19.99;
    KQ_SetFirstPLU();
    KQ_SetNextPLU(&plu);
    Ts1Record ts1;
    KQ_InitTS1(&ts1);
    KQ_SetFirstTS1();
    KQ_SetNextTS1(&ts1);
    PrintFormatRecord format;
    KQ_InitPrintFormat(&format);
    KQ_SetFirstPrintFormat();
    KQ_SetNextPrintFormat(&format);
  }
  void TearDown() override {
    KQ_SetFirstBarcode();
    KQ_SetFirstPLU();
    KQ_SetFirstTS1();
    KQ_SetFirstPrintFormat();
  }
};

TEST_F(DownloadEnd, EveryDownloadEndsWithOneClockReadTheScaleMustAnswer) {
  for (const Call &call : Downloads()) {
    SCOPED_TRACE(call.name);
    TestLink answered;
    answered.scale = true;
    answered.ClockAnswer();
    EXPECT_EQ(call.run(answered.Handle()), 1);
    const std::string wire = answered.Wire();
    EXPECT_TRUE(wire.ends_with("\t\r\n" + kClockRead)) << wire;
    EXPECT_EQ(Count(wire, "UPL\tTIM\t"), 1u);
    EXPECT_FALSE(answered.exchange.downloadUnconfirmed);

    // Silence after the last line: the scale may not hold it.
    TestLink silent;
    silent.scale = true;
    EXPECT_EQ(call.run(silent.Handle()), 0);
    EXPECT_EQ(KQ_GetLastError(), ETIMEDOUT);
    EXPECT_TRUE(silent.open);
    EXPECT_TRUE(silent.exchange.outOfStep);
    EXPECT_TRUE(silent.exchange.downloadUnconfirmed);
    EXPECT_TRUE(silent.Wire().ends_with("\t\r\nUPL\tTIM\t\r\n")) << silent.Wire();

    // A scale that hangs up instead.
    TestLink gone;
    gone.scale = true;
    gone.afterScript = TestLink::AfterScript::PeerCloses;
    EXPECT_EQ(call.run(gone.Handle()), 0);
    EXPECT_FALSE(gone.open);

    // Without a scale at the other end, or with the confirmation turned
    // off, the last line is the END line as it always was.
    for (bool scale : {false, true}) {
      TestLink plain;
      plain.scale = scale;
      if (scale) {
        EXPECT_EQ(KQ_SetDownloadConfirm(plain.Handle(), 0), 1);
      }
      EXPECT_EQ(call.run(plain.Handle()), 1);
      EXPECT_EQ(Count(plain.Wire(), "UPL\t"), 0u) << plain.Wire();
      EXPECT_EQ(plain.receiveCalls, 0);
    }
  }
}

// A clock answer that came too late for one confirmation must not pass for
// the next one's: the scale sent it before it had read the next download.
TEST_F(DownloadEnd, ALateClockAnswerDoesNotConfirmTheNextDownload) {
  TestLink link;
  link.scale = true;
  EXPECT_EQ(KQ_SetBarcode(link.Handle()), 0);
  EXPECT_EQ(KQ_GetLastError(), ETIMEDOUT);

  // The first answer arrives during the second download: the second
  // confirmation asks for the information instead and drops the clock.
  link.ClockAnswer();
  link.sent.clear();
  EXPECT_EQ(KQ_SetBarcode(link.Handle()), 0);
  EXPECT_EQ(KQ_GetLastError(), ETIMEDOUT);
  EXPECT_TRUE(link.Wire().ends_with("END\tBAR\t\r\nUPL\tINF\t\r\n")) << link.Wire();

  // The late clock answer is spent, so the clock is asked again; with that
  // one overdue too, nothing read could tell and the download is not done.
  link.sent.clear();
  EXPECT_EQ(KQ_SetBarcode(link.Handle()), 0);
  EXPECT_TRUE(link.Wire().ends_with("END\tBAR\t\r\nUPL\tTIM\t\r\n")) << link.Wire();
  link.sent.clear();
  EXPECT_EQ(KQ_SetBarcode(link.Handle()), 0);
  EXPECT_EQ(KQ_GetLastError(), ETIMEDOUT);
  EXPECT_TRUE(link.Wire().ends_with("END\tBAR\t\r\n")) << link.Wire();

  // An upload of another table finds the link's way back: the late
  // information answer ends as a stale one, the clock is asked again.
  link.Answer("INF\t1\t\t").Answer("END\tINF\t").Answer("END\tPLU\t");
  EXPECT_EQ(KQ_GetPLU(link.Handle(), 0), 1);
  EXPECT_FALSE(link.exchange.outOfStep);
  link.ClockAnswer();
  link.sent.clear();
  EXPECT_EQ(KQ_SetBarcode(link.Handle()), 1);
  EXPECT_TRUE(link.Wire().ends_with("END\tBAR\t\r\n" + kClockRead)) << link.Wire();
}

TEST_F(DownloadEnd, AnUploadThatClearsConfirmsOnlyItsClear) {
  TestLink link;
  link.scale = true;
  link.Answer("TS1\t26\t1\t1\t0\t0\t0\t0\t\t0,0\t0,0\t0,0\t0\t0\t\t\t\t\t\t\t\t\t5\t")
      .Answer("END\t");
  link.ClockAnswer();
  EXPECT_EQ(KQ_GetTS1_Clear(link.Handle()), 5);
  EXPECT_TRUE(link.Wire().ends_with("UPL\tEND\t\r\nCLR\tTS1\t5\t\r\nCLR\tEND\t\r\n" + kClockRead))
      << link.Wire();
  TestLink plain;
  plain.scale = true;
  plain.Answer("END\t");
  EXPECT_EQ(KQ_GetPLU(plain.Handle(), 0), 1);
  EXPECT_EQ(plain.Wire(), "UPL\tPLU\t0\t\r\nUPL\tEND\t\r\n");
}

TEST(DownloadConfirmSetting, IsPerLinkAndOnlyWhereThereIsAScale) {
  TestLink scale;
  scale.scale = true;
  EXPECT_EQ(KQ_SetDownloadConfirm(scale.Handle(), 0), 1);
  EXPECT_EQ(KQ_SetDownloadConfirm(scale.Handle(), 7), 0);
  EXPECT_EQ(KQ_SetDownloadConfirm(scale.Handle(), 1), 1);
  TestLink script;
  EXPECT_EQ(KQ_SetDownloadConfirm(script.Handle(), 1), 0);
  EXPECT_EQ(KQ_SetDownloadConfirm(script.Handle(), 1), 0);
  scale.open = false;
  EXPECT_EQ(KQ_SetDownloadConfirm(scale.Handle(), 1), -1);
  EXPECT_EQ(KQ_SetDownloadConfirm(nullptr, 1), -1);
}

// Any text or real of any flat table that the wire would corrupt stops the
// download before its first line, and the staging stays as it was.
TEST(RefusedRecords, EveryTextAndRealOfEveryFlatTable) {
  const FlatTable *tables[] = {&BarcodeTable(), &PluTable(), &ClassTable(), &DeptTable(),
                               &UnitTable(),    &Tr1Table(), &Tc1Table(),   &Ts1Table()};
  for (const FlatTable *table : tables) {
    const TableSchema &schema = table->schema;
    for (const FieldSpec &field : schema.fields) {
      if (field.kind == FieldKind::Integer || field.kind == FieldKind::Year) continue;
      SCOPED_TRACE(schema.code + ":" + std::string(field.name));
      std::vector<char> good(schema.recordSize), bad(schema.recordSize);
      InitRecord(schema, good.data());
      bad = good;
      char *at = bad.data() + field.offset;
      if (field.kind == FieldKind::Real) {
        const double nan = std::nan("");
        std::memcpy(at, &nan, sizeof nan);
      } else {
        std::strcpy(at, "a\tb");
      }
      TableRestartStaging(*table);
      TableStage(*table, good.data());
      TableStage(*table, bad.data());
      TestLink link;
      link.scale = true;
      link.ClockAnswer();
      EXPECT_EQ(DownloadFlatTable(*table, &link), 0);
      EXPECT_TRUE(link.sent.empty());
      // Staged many at once, the same.
      TableRestartStaging(*table);
      std::vector<char> both = good;
      both.insert(both.end(), bad.begin(), bad.end());
      ASSERT_EQ(TableStageMany(*table, both.data(), 2), 2);
      EXPECT_EQ(DownloadFlatTable(*table, &link), 0);
      EXPECT_EQ(KQ_GetLastError(), EINVAL);
      EXPECT_TRUE(link.sent.empty());
      ASSERT_EQ(table->staging.Count(), 2u);
      EXPECT_EQ(std::memcmp(table->staging.At(1), bad.data(), bad.size()), 0);
      TableRestartStaging(*table);
    }
  }
}

// What a staged record is judged by follows the custom definition loaded
// when the download begins, not the one it was staged under.
TEST(RefusedRecords, ACustomRecordIsJudgedByTheDefinitionInForce) {
  ScratchFolder folder;
  ASSERT_TRUE(folder.Ok());
  const std::string withText = folder.Write("text.txt", "CUS\r\nID\t0\r\nTEXT\t3\r\n");
  const std::string withoutText = folder.Write("int.txt", "CUS\r\nID\t0\r\nINT\t3\r\n");
  CustomRecord r;
  KQ_InitCustom(&r);
  std::strcpy(r.Text[3], "a\tb");
  for (const auto &[stagedUnder, sentUnder, result] :
       {std::tuple{withoutText, withText, 0}, std::tuple{withText, withoutText, 1}}) {
    ASSERT_EQ(KQ_LoadCustom(stagedUnder.c_str()), 1);
    KQ_SetFirstCustom();
    KQ_SetNextCustom(&r);
    ASSERT_EQ(KQ_LoadCustom(sentUnder.c_str()), 1);
    TestLink link;
    EXPECT_EQ(KQ_SetCustom(link.Handle()), result) << sentUnder;
    EXPECT_EQ(link.sent.empty(), result == 0);
  }
  KQ_SetFirstCustom();
}

TEST(RefusedRecords, PrintFormatsTheirItemsInfoAndTexts) {
  PrintFormatRecord format;
  KQ_InitPrintFormat(&format);
  format.Number = 4;
  std::strcpy(format.TextB[15], "two\nlines");
  KQ_SetFirstPrintFormat();
  KQ_SetNextPrintFormat(&format);
  TestLink link;
  EXPECT_EQ(KQ_SetPrintFormat(link.Handle()), 0);
  EXPECT_EQ(KQ_GetLastError(), EINVAL);
  KQ_SetFirstPrintFormat();

  // Sent as they are, the information texts and the pattern carry no
  // CR LF either; the RW text turns CR LF into VT and keeps only pairs.
  InfoRecord info;
  KQ_InitInfo(&info);
  std::strcpy(info.InfText2, "x\r\ny");
  EXPECT_EQ(KQ_SetInfo(link.Handle(), &info), 0);
  BarcodeRecord bar;
  KQ_InitBarcode(&bar);
  std::strcpy(bar.Pattern, "A0\r\n");
  KQ_SetFirstBarcode();
  KQ_SetNextBarcode(&bar);
  EXPECT_EQ(KQ_SetBarcode(link.Handle()), 0);
  KQ_SetFirstBarcode();
  EXPECT_EQ(KQ_SetRWText(link.Handle(), 1, "a\rb"), 0);
  EXPECT_EQ(KQ_SetRWText(link.Handle(), 1, "a\tb"), 0);
  EXPECT_TRUE(link.sent.empty());
  EXPECT_EQ(KQ_SetRWText(link.Handle(), 1, "a\r\nb"), 1);
  EXPECT_EQ(link.Wire(), "DWL\tRWT\t\r\nRWT\t1\ta\vb\t\r\nEND\tRWT\t\r\n");
}

}  // namespace
}  // namespace vantrel::test
