// Table downloads hand a link that takes runs of lines whole record lines in
// batches: the bytes are those of one line after the other, every record
// still reports its progress, and a failed batch ends the download before
// its end line.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "plu_download.h"
#include "protocol/transfer.h"
#include "recording_observer.h"
#include "tables/plu.h"
#include "test_link.h"

namespace vantrel::test {
namespace {

struct RunLink : TestLink {
  bool TakesRunsOfLines() const override { return true; }
};

constexpr int kRecords = 1000;  // three batches and a part

class DownloadBatches : public testing::Test {
 protected:
  void TearDown() override { KQ_SetFirstPLU(); }

  bool Download(CClient &link) {
    return DownloadTable(link, PluSchema(), PluTable().staging, &observer);
  }

  RecordingObserver observer;
};

std::vector<int32_t> UpTo(int n) {
  std::vector<int32_t> all(static_cast<std::size_t>(n));
  std::iota(all.begin(), all.end(), 0);
  return all;
}

TEST_F(DownloadBatches, SameBytesInBatchesOfWholeLinesWithProgressPerRecord) {
  const std::string wire = StageVariedPlu(kRecords);
  RunLink link;
  ASSERT_TRUE(Download(link));
  EXPECT_EQ(link.Wire(), wire);
  ASSERT_GE(link.sent.size(), 5u);  // opening, at least three batches, end
  EXPECT_EQ(link.sent.front(), "DWL\tPLU\t\r\n");
  EXPECT_EQ(link.sent.back(), "END\tPLU\t\r\n");
  for (std::size_t i = 1; i + 1 < link.sent.size(); ++i) {
    const std::string &batch = link.sent[i];
    EXPECT_LE(batch.size(), kDownloadBatchBytes) << i;
    EXPECT_TRUE(batch.starts_with("PLU\t") && batch.ends_with("\t\r\n")) << i;
    // Full: the next batch's first line would not have fitted.
    if (i + 2 < link.sent.size()) {
      const std::string &next = link.sent[i + 1];
      EXPECT_GT(batch.size() + next.find("\r\n") + 2, kDownloadBatchBytes) << i;
    }
  }
  EXPECT_EQ(observer.totals, std::vector<int32_t>{kRecords});
  EXPECT_EQ(observer.dones, UpTo(kRecords));
}

TEST_F(DownloadBatches, AFailedBatchStopsBeforeTheEndLineAndReportsOnlyWhatWentOut) {
  const std::string wire = StageVariedPlu(kRecords);
  RunLink link;
  link.failSendAt = 2;  // the opening line and the first batch go out
  EXPECT_FALSE(Download(link));
  ASSERT_EQ(link.sent.size(), 2u);
  const std::string &first = link.sent[1];
  EXPECT_EQ(wire.substr(0, link.Wire().size()), link.Wire());
  EXPECT_EQ(link.Wire().find("END\t"), std::string::npos);
  const auto lines = static_cast<int>(std::count(first.begin(), first.end(), '\n'));
  // Text1 carries an encoded line break (VT), so every LF ends a record.
  EXPECT_EQ(observer.dones, UpTo(lines));
  EXPECT_LT(lines, kRecords);
}

TEST_F(DownloadBatches, ALinkThatTakesOneLineAtATimeGetsOneLinePerCall) {
  const std::string wire = StageVariedPlu(3);
  TestLink link;
  ASSERT_TRUE(Download(link));
  ASSERT_EQ(link.sent.size(), 5u);
  EXPECT_EQ(link.Wire(), wire);
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(link.sent[i].find("\r\n"), link.sent[i].size() - 2);
}

}  // namespace
}  // namespace vantrel::test
