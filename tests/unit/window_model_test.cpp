// The progress window's logic against a recording view: exact texts, the
// order of updates, the closing rules and the cancel command.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "recording_view.h"
#include "exports/handle.h"
#include "platform/socket.h"
#include "tables/barcode.h"
#include "test_link.h"
#include "platform/error_text.h"
#include "ui/progress_dialog.h"
#include "vantrel/vantrel.h"

namespace vantrel {
namespace {

using test::RecordingView;
using test::TestLink;
using Calls = std::vector<std::string>;

// The barcode table stands in for any flat table.
int BarcodeDownloadWorker(TransferTask &task) {
  // A null or unusable link ends the worker with 0 before a byte is sent, which the dialog shows
  // as a failed row.
  CClient *link = Usable(task.link) ? task.link : nullptr;
  if (!link) return 0;
  // The observer ties the table transfer to this row's task, so the counts reach the row while the
  // transfer is still going on.
  TaskObserver observer(task);
  return DownloadTable(*link, BarcodeSchema(), BarcodeTable().staging, &observer) ? 1 : 0;
}

// Passes the task's param as the n of the upload line, written signed, and keeps the records under
// the link they came from, so rows on different links do not mix their uploads.
int BarcodeUploadWorker(TransferTask &task) {
  CClient *link = Usable(task.link) ? task.link : nullptr;
  if (!link) return 0;
  TaskObserver observer(task);
  return UploadTable(*link, BarcodeSchema(), task.param, ArgForm::Signed,
                     UploadsOf(BarcodeTable(), *link), &observer)
             ? 1
             : 0;
}

// Runs each worker to its end on the calling thread, in row order, so the
// messages arrive in a fixed order.
bool RunInline(const TaskGroup &group, std::thread &) {
  // The thread object is left without a thread, so a dialog started this way has nothing to join,
  // and all messages are posted before the starter returns.
  for (TransferTask *task : group) RunTransferThread(*task);
  return true;
}

// Stages barcodes 1 to 3, which is why the download texts in these tests count out of 3 and a full
// download is five sends: the opening line, three records and the end line.
class WindowModel : public ::testing::Test {
 protected:
  void SetUp() override {
    BarcodeRecord r;
    KQ_InitBarcode(&r);
    // Staging is shared by the process, so it is emptied before it is filled; leftovers would
    // change the totals.
    KQ_SetFirstBarcode();
    for (int i = 0; i < 3; ++i) {
      r.Number = i + 1;
      KQ_SetNextBarcode(&r);
    }
  }
  void TearDown() override { KQ_SetFirstBarcode(); }

  // The defaults give rows without a label, shown as "unknown", and run the workers inline. A test
  // that needs names, real threads or a start that fails replaces labeler or startThread on the
  // returned setup.
  ProgressDialogSetup MakeSetup(std::vector<CClient *> devices, TransferWorker worker,
                                bool autoClose = true) {
    ProgressDialogSetup s;
    s.title = "Download PLU";
    s.worker = std::move(worker);
    s.autoClose = autoClose;
    s.devices = std::move(devices);
    s.labeler = [](CClient *) { return RowLabel{}; };
    s.startThread = RunInline;
    return s;
  }

  TestLink a, b;
  RecordingView view;
};

const Calls kOpening = {"caption Download PLU", "column Address 150", "column Name 150",
                        "column Progress 150"};

Calls Join(Calls head, const Calls &tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// Row 0 runs to its end before row 1 starts, so the expected list is built row by row. Row 1 has
// an empty label and gets no name cell. Both links must have received the same bytes, since the
// rows send from the same staging.
TEST_F(WindowModel, SendRunShowsEveryUpdateInOrderAndClosesItself) {
  ProgressDialogSetup s = MakeSetup({&a, &b}, BarcodeDownloadWorker);
  s.labeler = [&](CClient *link) {
    return link == &a ? RowLabel{"127.0.0.1:33581", "Shop-Scale-7"} : RowLabel{};
  };
  ProgressDialog dialog(std::move(s));
  view.RunModal(dialog);
  const Calls row = {"1 / 3 (33%)", "2 / 3 (66%)", "3 / 3 (100%)", "3 / 3 (100%), Done"};
  Calls expected = Join(kOpening, {"cell 0 0 127.0.0.1:33581", "cell 0 1 Shop-Scale-7",
                                   "cell 1 0 unknown", "close off"});
  for (int r = 0; r < 2; ++r) {
    for (const auto &t : row) expected.push_back("cell " + std::to_string(r) + " 2 " + t);
  }
  expected.push_back("finished");
  expected.push_back("end 8");
  EXPECT_EQ(view.calls, expected);
  EXPECT_EQ(dialog.Cell(1, 2), "3 / 3 (100%), Done");
  EXPECT_EQ(a.sent.size(), 5u);
  EXPECT_EQ(a.Wire(), b.Wire());
}

// With auto-close off, the end of the run enables the close button as the very last call, after
// "finished", and the view ends when Cancel is called.
TEST_F(WindowModel, WithoutAutoCloseCloseIsEnabledAndCancelCloses) {
  ProgressDialog dialog(MakeSetup({&a}, BarcodeDownloadWorker, false));
  view.RunModal(dialog);
  ASSERT_GE(view.calls.size(), 2u);
  EXPECT_EQ(view.calls[view.calls.size() - 2], "finished");
  EXPECT_EQ(view.calls.back(), "close on");
  EXPECT_FALSE(view.ended);
  dialog.Cancel(view);
  EXPECT_EQ(view.calls.back(), "end 8");
}

TEST_F(WindowModel, FailuresEndAsNetworkErrorAfterWhatWasShown) {
  TestLink closed;
  closed.open = false;
  TestLink broken;
  // Sends are counted from 0: send 0 is the opening line, send 1 the first record, and send 2
  // fails. One record is through by then, so "1 / 3 (33%)" stays in front of the error text.
  broken.failSendAt = 2;  // the opening line and the first record go out
  ProgressDialog dialog(MakeSetup({nullptr, &closed, &broken}, BarcodeDownloadWorker));
  view.RunModal(dialog);
  EXPECT_EQ(dialog.Cell(0, 0), "unknown");
  EXPECT_EQ(dialog.Cell(0, 2), "Netowrk error");
  EXPECT_EQ(dialog.Cell(1, 2), "Netowrk error");
  EXPECT_EQ(dialog.Cell(2, 2), "1 / 3 (33%), Netowrk error");
  EXPECT_TRUE(closed.sent.empty());
  EXPECT_TRUE(view.ended);
}

// A row whose scale did not confirm the download failed, and says why;
// a row that succeeded has no error, whatever its labelling met.
TEST_F(WindowModel, AnUnconfirmedDownloadFailsItsRowAndSaysSo) {
  // With scale set, the download is followed by a request for the clock, and the answer to it
  // confirms the download. Only b has that answer queued, so a sends all its records and then
  // fails.
  a.scale = true;
  b.scale = true;
  b.ClockAnswer();
  ProgressDialogSetup s = MakeSetup({&a, &b}, BarcodeDownloadWorker);
  s.labeler = [](CClient *) {
    // Leaves a time-out code behind on purpose. Row 1 must still end with error 0, so a code met
    // while labelling may not be taken for the row's own.
    platform::SetLastSocketError(platform::TimedOutError());
    return RowLabel{};
  };
  ProgressDialog dialog(std::move(s));
  view.RunModal(dialog);
  EXPECT_EQ(dialog.Cell(0, 2), "3 / 3 (100%), Netowrk error");
  EXPECT_EQ(dialog.Cell(1, 2), "3 / 3 (100%), Done");
  EXPECT_EQ(dialog.Result(0), 0);
  EXPECT_EQ(dialog.Error(0), platform::TimedOutError());
  EXPECT_TRUE(dialog.Unconfirmed(0));
  EXPECT_EQ(dialog.Result(1), 1);
  EXPECT_EQ(dialog.Error(1), 0);
  EXPECT_FALSE(dialog.Unconfirmed(1));
  ASSERT_EQ(view.outcomes.size(), 2u);
  EXPECT_EQ(view.outcomes[0].first, 0);
  EXPECT_EQ(view.outcomes[0].second.result, 0);
  EXPECT_EQ(view.outcomes[0].second.error, platform::TimedOutError());
  EXPECT_TRUE(view.outcomes[0].second.unconfirmed);
  EXPECT_EQ(view.outcomes[1].second.result, 1);
  EXPECT_EQ(view.outcomes[1].second.error, 0);
  EXPECT_FALSE(view.outcomes[1].second.unconfirmed);
  // The confirmation follows the table's end line and closes with its own UPL END, so b received
  // the whole download before it was asked.
  EXPECT_TRUE(b.Wire().ends_with("END\tBAR\t\r\nUPL\tTIM\t\r\nUPL\tEND\t\r\n"));

  // A failure before the last line is no failed confirmation.
  TestLink broken;
  broken.scale = true;
  // The second record fails to go out, so the confirmation is never reached: the result is 0, yet
  // the row does not count as unconfirmed.
  broken.failSendAt = 2;
  // A fresh view, so that the calls and outcomes of the first run are not mixed with those of the
  // second.
  view = RecordingView{};
  ProgressDialog again(MakeSetup({&broken}, BarcodeDownloadWorker));
  view.RunModal(again);
  EXPECT_EQ(again.Result(0), 0);
  EXPECT_FALSE(again.Unconfirmed(0));
}

// Beside the cells: each count fills the row's bar, each result marks the
// row, a failed row carries its reason and is brought into view, and the
// run ends with its summary.
TEST_F(WindowModel, RowsAreDrawnWithTheirCountOutcomeAndReasonAndTheRunIsSummedUp) {
  TestLink silent;
  const int reset = platform::ConnectionResetError();
  // Picks the outcome by link: a downloads normally, b fails with an error code, the null row
  // fails for want of a link and silent fails with no code at all.
  auto worker = [&](TransferTask &task) {
    if (task.link == &b) {
      // Two records through, then the scale resets the connection.
      task.total = 3;
      // done is the zero-based index of the last finished record, so 1 of a total of 3 is drawn as
      // 2/3.
      task.done = 1;
      task.PostProgress();
      platform::SetLastSocketError(reset);
      return 0;
    }
    if (task.link == &silent) return 0;  // fails, leaving no error code
    return BarcodeDownloadWorker(task);
  };
  ProgressDialog dialog(MakeSetup({&a, &b, nullptr, &silent}, worker));
  view.RunModal(dialog);
  // A row that succeeds is not scrolled to; each failed one is followed by "show". The rows share
  // one thread here, so row 3's reason also proves that the reset code left by row 1 does not
  // carry over to a later row. Rows that never posted a count are drawn as 0/0.
  const Calls drawn = {"row 0 running 1/3",
                       "row 0 running 2/3",
                       "row 0 running 3/3",
                       "row 0 done 3/3",
                       "row 1 running 2/3",
                       "row 1 failed 2/3 " + platform::ErrorText(reset),
                       "show 1",
                       "row 2 failed 0/0 no connection to the scale",
                       "show 2",
                       "row 3 failed 0/0 the scale did not answer as expected",
                       "show 3",
                       "summary 1 of 4 scales done, 3 failed"};
  EXPECT_EQ(view.drawn, drawn);
  EXPECT_EQ(dialog.Summary(), "1 of 4 scales done, 3 failed");
  EXPECT_EQ(dialog.State(1).reason, platform::ErrorText(reset));
  // The cells read as they always did.
  EXPECT_EQ(dialog.Cell(1, 2), "2 / 3 (66%), Netowrk error");
  EXPECT_EQ(dialog.Cell(2, 2), "Netowrk error");
}

// The failed part is left out when no scale failed, so a clean run reads "18 of 18 scales done".
TEST(WindowRunSummary, SaysHowManyScalesAreDoneAndHowManyFailed) {
  EXPECT_EQ(RunSummary(18, 18, 0), "18 of 18 scales done");
  EXPECT_EQ(RunSummary(16, 18, 2), "16 of 18 scales done, 2 failed");
}

TEST_F(WindowModel, UploadShowsARunningCountAndWritesNSigned) {
  // The XYZ line belongs to no barcode record: it is passed over without ending the upload or
  // raising the count, so three records give 1, 2, 3.
  a.Answer("BAR\t1\t").Answer("BAR\t2\t").Answer("XYZ\t").Answer("BAR\t3\t").Answer("END\t");
  ProgressDialogSetup s = MakeSetup({&a}, BarcodeUploadWorker);
  s.param = -1;
  ProgressDialog dialog(std::move(s));
  view.RunModal(dialog);
  // Cuts away the six calls before the first count, which are the four of the opening, the address
  // cell and "close off", and the two after the last one, "finished" and "end 8".
  const Calls progress(view.calls.begin() + 6, view.calls.end() - 2);
  EXPECT_EQ(progress, (Calls{"cell 0 2 1", "cell 0 2 2", "cell 0 2 3", "cell 0 2 3, Done"}));
  EXPECT_EQ(a.sent.front(), "UPL\tBAR\t-1\t\r\n");
  EXPECT_EQ(UploadsOf(BarcodeTable(), a).Count(), 3u);
}

// Success is any result other than 0, so -1 reads "Done". The worker posts no count, which leaves
// the outcome text without a number in front.
TEST_F(WindowModel, AnyNonZeroResultCountsAsSuccess) {
  ProgressDialog dialog(MakeSetup({&a, &b}, [](TransferTask &t) { return t.row == 0 ? -1 : 0; }));
  view.RunModal(dialog);
  EXPECT_EQ(dialog.Cell(0, 2), "Done");
  EXPECT_EQ(dialog.Cell(1, 2), "Netowrk error");
}

TEST_F(WindowModel, AThreadThatCannotStartFailsItsRowAndTheWindowStillFinishes) {
  ProgressDialogSetup s = MakeSetup({&a, &b}, BarcodeDownloadWorker, false);
  s.startThread = [](const TaskGroup &group, std::thread &out) {
    // Returning false means that no thread will ever report for row 0. The dialog has to fail that
    // row itself, or the run would wait for it without end.
    return group.front()->row == 0 ? false : StartTransferThread(group, out);
  };
  ProgressDialog dialog(std::move(s));
  dialog.Open(view);
  ASSERT_TRUE(view.PumpUntilFinished(dialog));
  EXPECT_EQ(dialog.Cell(0, 2), "Netowrk error");
  EXPECT_EQ(dialog.Cell(1, 2), "3 / 3 (100%), Done");
  EXPECT_TRUE(a.sent.empty());
  EXPECT_EQ(view.calls.back(), "close on");
}

// A worker that holds its thread until the test lets it go.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  // The flag is set under the lock, so a worker cannot test it, find it closed and then miss the
  // notification before it starts to wait.
  void Release() {
    std::lock_guard<std::mutex> lock(m);
    open = true;
    cv.notify_all();
  }
  // Waits at most ten seconds and then returns false, so a test that never releases the gate sees
  // a failed row and does not hang.
  bool Pass() {
    std::unique_lock<std::mutex> lock(m);
    return cv.wait_for(lock, std::chrono::seconds(10), [this] { return open; });
  }
};

TEST_F(WindowModel, CancelWhileRunningWarnsAndStaysOpenThenClosesOnceFinished) {
  Gate gate;
  ProgressDialogSetup s = MakeSetup({&a}, [&](TransferTask &) { return gate.Pass() ? 1 : 0; });
  s.startThread = StartTransferThread;
  ProgressDialog dialog(std::move(s));
  dialog.Open(view);
  // The gate is still shut, so the row is certain to be running when the cancel arrives, however
  // the threads are scheduled.
  dialog.Cancel(view);
  EXPECT_EQ(view.calls.back(), "warning Operation still in progress | Vantrel");
  EXPECT_FALSE(view.ended);
  gate.Release();
  ASSERT_TRUE(view.PumpUntilFinished(dialog));
  EXPECT_TRUE(view.ended);  // auto-close
  EXPECT_EQ(view.calls.back(), "end 8");
}

// A host's cancel (KQ_CancelWindowRun) fails the rows still to run, their
// links out of step with ETIMEDOUT, and closes the window once all have
// ended, as Escape and Close would, though autoClose is off.
TEST_F(WindowModel, ACancelFailsTheRowsStillRunningAndClosesTheWindow) {
  // Both links could answer a whole upload, so the failure of row 1 can come from the cancel alone
  // and not from a missing answer.
  for (TestLink *link : {&a, &b}) link->Answer("BAR\t1\t").Answer("END\tBAR\t");
  ProgressDialogSetup s = MakeSetup({&a, &b}, BarcodeUploadWorker, false);
  s.startThread = [](const TaskGroup &group, std::thread &out) {
    // Row 0 finishes before the cancel, row 1 starts after it.
    if (group.front()->row == 1) KQ_CancelWindowRun();
    return RunInline(group, out);
  };
  ProgressDialog dialog(std::move(s));
  view.RunModal(dialog);
  EXPECT_EQ(dialog.Result(0), 1);
  EXPECT_EQ(dialog.Result(1), 0);
  EXPECT_EQ(dialog.Error(1), platform::TimedOutError());
  EXPECT_TRUE(b.exchange.outOfStep);
  // The upload's opening line went out, but the answers were not read to their end, so there is no
  // closing UPL END.
  EXPECT_EQ(b.Wire(), "UPL\tBAR\t0\t\r\n");
  ASSERT_GE(view.calls.size(), 2u);
  EXPECT_EQ(view.calls[view.calls.size() - 2], "finished");
  EXPECT_EQ(view.calls.back(), "end 8");
  // The links no longer answer to the run's flag.
  EXPECT_FALSE(b.exchange.deadline.Limits());
}

TEST_F(WindowModel, ACancelClosesAWindowWhoseRowsHaveAllFinished) {
  ProgressDialog dialog(MakeSetup({&a}, BarcodeDownloadWorker, false));
  view.RunModal(dialog);
  ASSERT_EQ(view.calls.back(), "close on");
  KQ_CancelWindowRun();
  // The cancel by itself does not touch the view; the dialog notices it on its next pump and
  // closes the window then.
  dialog.Pump(view);
  EXPECT_EQ(view.calls.back(), "end 8");
}

// Rows uploading at once on their own threads share the process-wide
// total: together they never hold more, whichever of them gets there.
TEST_F(WindowModel, RowsUploadingAtOnceStayWithinTheProcessTotal) {
  // Each kept record is charged with its size. The three links offer 30 records together and the
  // total allows 12, so the limit is certain to be reached, though which row meets it depends on
  // the threads.
  constexpr std::size_t kLine = sizeof(BarcodeRecord);
  TestLink c;
  for (TestLink *link : {&a, &b, &c}) {
    for (int i = 1; i <= 10; ++i) link->Answer("BAR\t" + std::to_string(i) + "\t");
    link->Answer("END\tBAR\t");
  }
  // Uploads kept by earlier tests may still be charged, so the check below measures only what this
  // run added.
  const std::size_t before = UploadCharge::Held();
  TheUploadLimits().maxTotalBytes = 12 * kLine;
  ProgressDialogSetup s = MakeSetup({&a, &b, &c}, BarcodeUploadWorker);
  s.startThread = StartTransferThread;
  {
    ProgressDialog dialog(std::move(s));
    view.RunModal(dialog);
    // Results are 0 or 1 here, so a sum below 3 means that at least one row failed at the limit.
    EXPECT_LT(dialog.Result(0) + dialog.Result(1) + dialog.Result(2), 3);
  }
  // The limits apply to the whole process; the defaults are put back so that later tests can
  // upload freely.
  TheUploadLimits() = {};
  EXPECT_LE(UploadCharge::Held() - before, 12 * kLine);
  std::size_t kept = 0;
  for (TestLink *link : {&a, &b, &c}) kept += UploadsOf(BarcodeTable(), *link).Count();
  EXPECT_LE(kept, 12u);
}

// Rows 0 and 2 both name link a. Row 1 does one plain download on b, and its bytes serve as the
// pattern that a must have received twice in a row.
TEST_F(WindowModel, RowsNamingTheSameLinkTakeTurnsOnIt) {
  ProgressDialogSetup s = MakeSetup({&a, &b, &a}, BarcodeDownloadWorker);
  s.startThread = StartTransferThread;
  ProgressDialog dialog(std::move(s));
  dialog.Open(view);
  ASSERT_TRUE(view.PumpUntilFinished(dialog));
  EXPECT_EQ(dialog.Cell(0, 2), "3 / 3 (100%), Done");
  EXPECT_EQ(dialog.Cell(2, 2), "3 / 3 (100%), Done");
  // Two whole downloads, one after the other, never interleaved.
  EXPECT_EQ(a.Wire(), b.Wire() + b.Wire());
}

TEST_F(WindowModel, ManyMoreRowsThanOneWaitCouldJoin) {
  std::vector<std::unique_ptr<TestLink>> links;
  std::vector<CClient *> devices;
  for (int i = 0; i < 100; ++i) {
    // The links are held by pointer, so the addresses handed to devices stay valid while the
    // vector grows.
    links.push_back(std::make_unique<TestLink>());
    devices.push_back(links.back().get());
  }
  ProgressDialogSetup s = MakeSetup(devices, BarcodeDownloadWorker);
  s.startThread = StartTransferThread;
  {
    ProgressDialog dialog(std::move(s));
    dialog.Open(view);
    ASSERT_TRUE(view.PumpUntilFinished(dialog));
    for (int r = 0; r < 100; ++r) EXPECT_EQ(dialog.Cell(r, 2), "3 / 3 (100%), Done") << r;
  }
  for (const auto &l : links) EXPECT_EQ(l->sent.size(), 5u);
}

// Each label may wait for a slow scale, so all rows are labelled at once:
// every labeler here waits until all of them have started.
TEST(WindowRowLabels, AreReadAtOnceAndKeepRowOrder) {
  constexpr int kRows = 8;
  std::vector<std::unique_ptr<TestLink>> links;
  std::vector<CClient *> devices;
  for (int i = 0; i < kRows; ++i) {
    links.push_back(std::make_unique<TestLink>());
    devices.push_back(links.back().get());
  }
  std::mutex m;
  std::condition_variable cv;
  int started = 0;
  // Acts as a barrier: if the rows were labelled one after another, the first would wait out its
  // five seconds with started at 1 and return "alone".
  auto labels = LabelRows(devices, [&](CClient *link) {
    std::unique_lock<std::mutex> lock(m);
    ++started;
    cv.notify_all();
    const bool together =
        cv.wait_for(lock, std::chrono::seconds(5), [&] { return started == kRows; });
    // Thrown after the barrier, so the other rows still count all eight as started. The exception
    // must stay within its row and leave an empty label there.
    if (link == devices[3]) throw std::runtime_error("scale gone");
    const auto row = std::find(devices.begin(), devices.end(), link) - devices.begin();
    return RowLabel{together ? "together" : "alone", std::to_string(row)};
  });
  ASSERT_EQ(labels.size(), static_cast<std::size_t>(kRows));
  for (int i = 0; i < kRows; ++i) {
    if (i == 3) {
      EXPECT_TRUE(labels[i].address.empty() && labels[i].name.empty());
      continue;
    }
    EXPECT_EQ(labels[i].address, "together") << i;
    EXPECT_EQ(labels[i].name, std::to_string(i));
  }
}

// The text shows done + 1, and the percentage is cut, not rounded: done 4 of 8 gives 5 * 100 / 8 =
// 62. A negative total means the total is not known and leaves the bare count. In the last case
// the count still fits 32 bits, but a hundred times that count does not, so the percentage needs
// wider arithmetic.
TEST(WindowProgressText, Forms) {
  struct Case {
    int32_t done, total;
    const char *text;
  } cases[] = {
      {4, 8, "5 / 8 (62%)"},
      {0, 1, "1 / 1 (100%)"},
      {0, -1, "1"},
      {41, -1, "42"},
      {0, 0, "1"},  // never posted; no division by zero
      {2147483646, 2147483647, "2147483647 / 2147483647 (100%)"},
  };
  for (const auto &c : cases) EXPECT_EQ(ProgressText(c.done, c.total), c.text) << c.done;
}

}  // namespace
}  // namespace vantrel
