// Every report, print-format, custom, font and bitmap function that takes a
// link refuses a null or closed one at once, without sending.
#include <gtest/gtest.h>

#include <functional>

#include "exports/handle.h"
#include "tables/custom.h"
#include "tables/font_bitmap.h"
#include "tables/print_format.h"
#include "tables/report.h"
#include "test_link.h"

namespace vantrel {
namespace {

using test::TestLink;

// Says it is closed but would still record a send, so a function that
// skipped the check shows up in sent.
struct ClosedLink : TestLink {
  // Only the open check is overridden. Recording stays that of TestLink, so a call that gets past
  // the check still leaves its trace in sent and receiveCalls.
  bool IsOpen() override { return false; }
};

TEST(NestedTablesLinkCheck, NullAndClosedLinksGiveZeroWithoutSending) {
  // Static storage lets the lambdas below take the addresses of these records with an empty
  // capture list; automatic locals would have to be captured.
  static ReportRecord report;
  static PrintFormatRecord format;
  static PrintFormatItemRecord item;
  static CustomRecord custom;
  // One signature for the whole table. The functions that take the inner link type get it through
  // FromHandle, so in the null round that conversion is handed null as well.
  const std::function<int(KQ_Link *)> calls[] = {
      [](KQ_Link *l) { return KQ_ClearReport(l, 1); },
      [](KQ_Link *l) { return KQ_GetReport(l, 1); },
      [](KQ_Link *l) { return KQ_GetReport_Clear(l); },
      [](KQ_Link *l) { return KQ_GetFirstReport(l); },
      [](KQ_Link *l) { return KQ_GetNextReport(l, &report); },
      [](KQ_Link *l) { return KQ_ClearPrintFormat(l, 1); },
      [](KQ_Link *l) { return KQ_SetPrintFormat(l); },
      [](KQ_Link *l) { return KQ_GetPrintFormat(l, 1); },
      [](KQ_Link *l) { return KQ_GetFirstPrintFormat(l); },
      [](KQ_Link *l) { return KQ_GetNextPrintFormat(l, &format); },
      [](KQ_Link *l) { return KQ_GetFirstPrintFormatItem(l, 1); },
      [](KQ_Link *l) { return KQ_GetNextPrintFormatItem(l, 1, &item); },
      [](KQ_Link *l) { return KQ_ClearCustom(l, 1); },
      [](KQ_Link *l) { return KQ_SetCustom(l); },
      [](KQ_Link *l) { return KQ_GetCustom(l, 1); },
      [](KQ_Link *l) { return KQ_GetFirstCustom(l); },
      [](KQ_Link *l) { return KQ_GetNextCustom(l, &custom); },
      [](KQ_Link *l) { return KQ_ClearFont(l); },
      [](KQ_Link *l) { return KQ_SetFont(l); },
      [](KQ_Link *l) { return KQ_ClearBitmap(l, 1); },
      [](KQ_Link *l) { return KQ_SetBitmap(l); },
      [](KQ_Link *l) { return UploadReportTable(FromHandle(l), 1, ArgForm::Signed, nullptr); },
      [](KQ_Link *l) { return UploadReportTableAndClear(FromHandle(l), ArgForm::Signed, nullptr); },
      [](KQ_Link *l) { return DownloadPrintFormatTable(FromHandle(l), nullptr); },
      [](KQ_Link *l) { return UploadPrintFormatTable(FromHandle(l), 1, ArgForm::Signed, nullptr); },
      [](KQ_Link *l) { return DownloadFontTable(FromHandle(l), nullptr); },
      [](KQ_Link *l) { return DownloadBitmapTable(FromHandle(l), nullptr); },
  };
  for (std::size_t i = 0; i < std::size(calls); ++i) {
    EXPECT_EQ(calls[i](nullptr), 0) << i;
    // A new link for every entry, so sent and receiveCalls show what this one call did and nothing
    // from the entry before it.
    ClosedLink closed;
    // An END is queued so that a function which went on to read would find an answer, and the 0
    // below cannot simply come from an empty queue.
    closed.Answer("END\t");
    EXPECT_EQ(calls[i](closed.Handle()), 0) << i;
    EXPECT_TRUE(closed.sent.empty()) << i;
    // Reading is checked apart from sending: a function that sent nothing but waited for a line
    // would pass the check on sent.
    EXPECT_EQ(closed.receiveCalls, 0) << i;
  }
}

}  // namespace
}  // namespace vantrel
