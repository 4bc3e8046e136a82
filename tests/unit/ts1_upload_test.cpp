// TS1's own upload: the greatest record number as the result, the clear it
// leads to, and a failed upload that leaves nothing behind.
#include <vantrel/vantrel.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tables/ts1.h"
#include "test_link.h"

namespace {

using vantrel::ArgForm;
using vantrel::test::TestLink;

// Uploads TS1 records over scripted links, alone and followed by a clear, and checks the result,
// the list that is kept and the lines sent. Ts1Line() builds an answer with 21 empty fields before
// the record number, and Cases() gives the same scripts to the two main tests. The result is also
// the status: the greatest positive number, -1 for success without one, and 0 for failure. The
// clear depends on it: a positive result is cleared by that number, -1 by 0, and after 0 no clear
// is sent.
std::string Ts1Line(int recordNumber) {
  std::string line = "TS1\t";
  for (int i = 0; i < 21; ++i) line += "\t";
  return line + std::to_string(recordNumber) + "\t";
}

// kept is the count KQ_GetFirstTS1 must return afterwards, which is 0 after a failure even when
// records had arrived.
struct Case {
  const char *name;
  std::vector<std::string> answers;  // then the link times out
  int result;
  int kept;
  const char *clearArg;  // nullptr: no clear may follow
  int failSendAt = -1;
};

std::vector<Case> Cases() {
  // In "negatives never win" the -1 is the result for no number, not the record -1, so the clear
  // carries 0. In the last case send 1 is the acknowledgement, the one after the request.
  return {
      {"greatest of 4, 9, 0", {Ts1Line(4), Ts1Line(9), Ts1Line(0), "END\t"}, 9, 3, "9"},
      {"all unnumbered", {Ts1Line(0), Ts1Line(0), "END\t"}, -1, 2, "0"},
      {"only END", {"END"}, -1, 0, "0"},
      {"negatives never win", {Ts1Line(-1), Ts1Line(-7), Ts1Line(0), "END"}, -1, 3, "0"},
      {"negative beside positive", {Ts1Line(-5), Ts1Line(2), "END"}, 2, 2, "2"},
      {"link lost before END", {Ts1Line(4), Ts1Line(9)}, 0, 0, nullptr},
      {"acknowledgement fails", {Ts1Line(4), "END"}, 0, 0, nullptr, 1},
  };
}

TEST(Ts1Upload, ResultIsTheGreatestRecordNumberAndFailureEmptiesTheList) {
  for (const Case &c : Cases()) {
    SCOPED_TRACE(c.name);
    TestLink link;
    for (const auto &a : c.answers) link.Answer(a);
    link.failSendAt = c.failSendAt;
    EXPECT_EQ(KQ_GetTS1(link.Handle(), 5), c.result);
    EXPECT_EQ(link.sent.front(), "UPL\tTS1\t5\t\r\n");
    // A failed upload empties the list but does not close the link.
    EXPECT_TRUE(link.IsOpen());
    EXPECT_EQ(KQ_GetFirstTS1(link.Handle()), c.kept);
  }
}

TEST(Ts1Upload, UploadAndClearClearsWhatTheResultSays) {
  for (const Case &c : Cases()) {
    SCOPED_TRACE(c.name);
    TestLink link;
    for (const auto &a : c.answers) link.Answer(a);
    link.failSendAt = c.failSendAt;
    EXPECT_EQ(KQ_GetTS1_Clear(link.Handle()), c.result);
    std::vector<std::string> expected{"UPL\tTS1\t0\t\r\n"};
    // The acknowledgement is recorded only when it goes out: not when its send fails, and not when
    // the link is lost before END.
    if (c.failSendAt < 0 && c.result != 0) expected.push_back("UPL\tEND\t\r\n");
    if (c.clearArg) {
      // The script holds no answer to the clear, and both of its lines are still expected.
      expected.push_back("CLR\tTS1\t" + std::string(c.clearArg) + "\t\r\n");
      expected.push_back("CLR\tEND\t\r\n");
    }
    EXPECT_EQ(link.sent, expected);
  }
}

TEST(Ts1Upload, ClosedLinkIsRefused) {
  TestLink link;
  link.open = false;
  EXPECT_EQ(KQ_GetTS1(link.Handle(), 1), 0);
  EXPECT_EQ(KQ_GetTS1_Clear(link.Handle()), 0);
  EXPECT_EQ(KQ_GetTS1(nullptr, 1), 0);
  EXPECT_EQ(KQ_GetTS1_Clear(nullptr), 0);
  EXPECT_TRUE(link.sent.empty());
}

// What the window workers see: n written signed, the progress of the list.
class Recorder : public vantrel::TransferObserver {
 public:
  void Started(int32_t total) override { events.push_back("start " + std::to_string(total)); }
  void Progress(int32_t done) override { events.push_back("done " + std::to_string(done)); }
  std::vector<std::string> events;
};

TEST(Ts1Workers, SignedCountAndProgressPerRecord) {
  TestLink link;
  // The TC1 line between the records is skipped; it neither counts nor reports progress.
  link.Answer(Ts1Line(3)).Answer("TC1\t").Answer(Ts1Line(8)).Answer("END");
  Recorder recorder;
  EXPECT_EQ(vantrel::UploadTs1AndClear(link, -1, ArgForm::Signed, &recorder), 8);
  // Started gets the n that was asked for, not a record count, and Progress counts records from 0.
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"start -1", "done 0", "done 1"}));
  EXPECT_EQ(link.sent, (std::vector<std::string>{"UPL\tTS1\t-1\t\r\n", "UPL\tEND\t\r\n",
                                                 "CLR\tTS1\t8\t\r\n", "CLR\tEND\t\r\n"}));
}

TEST(Ts1Workers, FailedUploadPostsNoClear) {
  TestLink link;
  link.afterScript = TestLink::AfterScript::PeerCloses;
  link.Answer(Ts1Line(3));
  EXPECT_EQ(vantrel::UploadTs1AndClear(link, 0, ArgForm::Signed), 0);
  EXPECT_EQ(link.sent, std::vector<std::string>{"UPL\tTS1\t0\t\r\n"});
  // Record 3 had been received, but the failure removes it again.
  EXPECT_EQ(vantrel::UploadsOf(vantrel::Ts1Table(), link).Count(), 0u);
}

}  // namespace
