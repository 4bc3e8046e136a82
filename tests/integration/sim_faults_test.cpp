// Faults on purpose: each option bends the simulator's answers in its one
// way, and --fault-conn confines them to one connection.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim_process.h"
#include "sim_raw_client.h"

namespace vantrel::test {
namespace {

const std::string kTwoRecords = "DWL\tBAR\t\r\nBAR\t1\tone\t\r\nBAR\t2\ttwo\t\r\nEND\tBAR\t\r\n";
const std::string kAnswer = "BAR\t1\tone\t\r\nBAR\t2\ttwo\t\r\nEND\tBAR\t\r\n";

// Stores two records on a connection without faults, so that the faulty
// connection that follows has something to answer.
void Seed(const SimProcess &sim) {
  RawClient seed(sim.Port());
  seed.Send(kTwoRecords);
  ASSERT_EQ(seed.Upload("BAR", "0"), kAnswer);
}

using Ms = std::chrono::milliseconds;

Ms Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - start);
}

TEST(SimFaults, CloseAfterHandlesThatManyLinesThenCloses) {
  SimProcess sim({"--close-after", "2", "--fault-conn", "2"});
  Seed(sim);
  RawClient client(sim.Port());
  client.Send("UPL\tEND\t\r\nUPL\tBAR\t0\t\r\nUPL\tBAR\t0\t\r\n");
  EXPECT_EQ(client.ReadUntil("END\tBAR\t\r\n"), kAnswer);
  EXPECT_TRUE(client.WaitClosed());
}

TEST(SimFaults, CloseAfterZeroClosesAtOnce) {
  SimProcess sim({"--close-after", "0"});
  RawClient client(sim.Port());
  EXPECT_TRUE(client.WaitClosed());
}

TEST(SimFaults, StallAfterStopsAnsweringButKeepsTheConnection) {
  SimProcess sim({"--stall-after", "1", "--fault-conn", "2"});
  Seed(sim);
  RawClient client(sim.Port());
  EXPECT_EQ(client.Upload("BAR", "0"), kAnswer);
  client.Send("UPL\tBAR\t0\t\r\n");
  EXPECT_TRUE(client.Quiet(300));
  // Not closed either: a stalled scale keeps the line open.
  EXPECT_FALSE(client.WaitClosed(50));
}

TEST(SimFaults, DelayWaitsBeforeEachAnsweredLine) {
  SimProcess sim({"--delay-ms", "100", "--fault-conn", "2"});
  Seed(sim);
  RawClient client(sim.Port());
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client.Upload("BAR", "0"), kAnswer);
  EXPECT_GE(Since(start), Ms(300));
}

// Line k of a delayed answer is due k delays after its command, on a
// schedule of its own per answer: never earlier, and the bytes are the same
// however many due lines one write carries.
TEST(SimFaults, DelayedAnswersKeepTheirScheduleAndTheirBytes) {
  std::string download = "DWL\tBAR\t\r\n";
  std::string records;
  for (int i = 1; i <= 20; ++i)
    records += "BAR\t" + std::to_string(i) + "\titem " + std::to_string(i) + "\t\r\n";
  download += records + "END\tBAR\t\r\n";
  const std::string noise = "\r\nZZZ\tnoise\t\r\n";
  std::string noisy;
  for (std::size_t at = 0; at < records.size();) {
    std::size_t end = records.find("\r\n", at) + 2;
    noisy += noise + records.substr(at, end - at);
    at = end;
  }
  noisy += noise + "END\tBAR\t\r\n";
  struct Case {
    const char *name;
    std::vector<std::string> args;
    std::string answer;
  };
  const Case cases[] = {
      {"delay alone", {"--delay-ms", "5"}, records + "END\tBAR\t\r\n"},
      {"delay and garbage", {"--delay-ms", "5", "--garbage"}, noisy},
      {"delay and split", {"--delay-ms", "5", "--split", "300"}, records + "END\tBAR\t\r\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--fault-conn", "2"});
    SimProcess sim(args);
    {
      RawClient seed(sim.Port());
      seed.Send(download);
      ASSERT_EQ(seed.Upload("BAR", "0"), records + "END\tBAR\t\r\n");
    }
    RawClient client(sim.Port());
    // Twice on one connection: the second answer starts a schedule of its own.
    for (int round = 0; round < 2; ++round) {
      auto start = std::chrono::steady_clock::now();
      client.Send("UPL\tBAR\t0\t\r\n");
      std::string first = client.ReadUntil("\r\n");
      EXPECT_GE(Since(start), Ms(5)) << "round " << round;
      std::string rest = client.ReadUntil("END\tBAR\t\r\n");
      EXPECT_GE(Since(start), Ms(21 * 5)) << "round " << round;
      EXPECT_EQ(first + rest, c.answer) << "round " << round;
    }
  }
}

TEST(SimFaults, SplitSendsAnswersInPiecesOfThatSize) {
  SimProcess sim({"--split", "4", "--fault-conn", "2"});
  Seed(sim);
  RawClient client(sim.Port());
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client.Upload("BAR", "0"), kAnswer);
  // 12 + 12 + 10 bytes in pieces of 4 make 9 pieces, each after a 5 ms
  // pause; unsplit, the three lines would come in three reads at most.
  EXPECT_GE(Since(start), Ms(45));
  EXPECT_GT(client.Reads(), 3u);
}

TEST(SimFaults, GarbageInterleavesEmptyAndUnknownLines) {
  SimProcess sim({"--garbage", "--fault-conn", "2"});
  Seed(sim);
  RawClient client(sim.Port());
  const std::string noise = "\r\nZZZ\tnoise\t\r\n";
  EXPECT_EQ(client.Upload("BAR", "0"),
            noise + "BAR\t1\tone\t\r\n" + noise + "BAR\t2\ttwo\t\r\n" + noise + "END\tBAR\t\r\n");
}

TEST(SimFaults, NoEndOmitsTheEndLineOfUploadsOnly) {
  SimProcess sim({"--no-end"});
  RawClient client(sim.Port());
  client.Send(kTwoRecords + "UPL\tBAR\t0\t\r\n");
  EXPECT_EQ(client.ReadUntil("BAR\t2\ttwo\t\r\n"), "BAR\t1\tone\t\r\nBAR\t2\ttwo\t\r\n");
  EXPECT_TRUE(client.Quiet(200));
}

// An END of another table half-way, then the rest and the table's own END;
// for BAR itself the other table is PLU.
TEST(SimFaults, ForeignEndPutsAnotherTablesEndHalfWay) {
  SimProcess sim({"--foreign-end", "ALL"});
  RawClient client(sim.Port());
  client.Send(kTwoRecords);
  EXPECT_EQ(client.Upload("BAR", "0"),
            "BAR\t1\tone\t\r\nEND\tPLU\t\r\nBAR\t2\ttwo\t\r\nEND\tBAR\t\r\n");
  EXPECT_EQ(client.Upload("RWS", "1"), "END\tBAR\t\r\nEND\tRWS\t\r\n");
}

TEST(SimFaults, EmptyLinesAnswerWithLineEndsAloneAndNeverEnd) {
  SimProcess sim({"--empty-lines", "BAR"});
  RawClient client(sim.Port());
  client.Send(kTwoRecords + "UPL\tBAR\t0\t\r\n");
  std::string many;
  for (int i = 0; i < 100000; ++i) many += "\r\n";
  std::string got = client.ReadUntil(many);
  ASSERT_GE(got.size(), many.size());
  EXPECT_EQ(got.find_first_not_of("\r\n"), std::string::npos);
  EXPECT_EQ(got.find("\n\n"), std::string::npos);
}

TEST(SimFaults, CorruptFieldStoresTheFirstRecordOfEachDownloadChanged) {
  struct Case {
    const char *option;
    std::string download;  // record lines of one download, without the frame
    std::string stored;    // what an upload then answers, without END
  };
  const std::string plu = "PLU\t7\t0\t\t0\t1999,2\t0,0\t";
  const Case cases[] = {
      {"BAR:Name", "BAR\t1\tone\t\r\nBAR\t2\ttwo\t\r\n", "BAR\t1\t?ne\t\r\nBAR\t2\ttwo\t\r\n"},
      {"BAR:nAME", "BAR\t1\t?\t\r\n", "BAR\t1\t!\t\r\n"},
      {"BAR:Name", "BAR\t1\t\t\r\n", "BAR\t1\t?\t\r\n"},
      {"PLU:Price", plu + "\r\n", "PLU\t7\t0\t\t0\t2000,2\t0,0\t\r\n"},
      {"PLU:Cost", plu + "\r\n", "PLU\t7\t0\t\t0\t1999,2\t1,0\t\r\n"},
      {"PLU:ItemCode", plu + "\r\n", "PLU\t7\t1\t\t0\t1999,2\t0,0\t\r\n"},
      // A line too short to carry the field is stored as it came.
      {"PLU:Tare", plu + "\r\n", plu + "\r\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.option);
    SimProcess sim({"--corrupt-field", c.option});
    RawClient client(sim.Port());
    const std::string code = c.download.substr(0, 3);
    client.Send("DWL\t" + code + "\t\r\n" + c.download + "END\t" + code + "\t\r\n");
    EXPECT_EQ(client.Upload(code, "0"), c.stored + "END\t" + code + "\t\r\n");
  }
  // Another table's downloads are stored as they came.
  SimProcess sim({"--corrupt-field", "PLU:Name"});
  RawClient client(sim.Port());
  client.Send(kTwoRecords);
  EXPECT_EQ(client.Upload("BAR", "0"), kAnswer);
}

TEST(SimFaults, ADelayOnOneConnectionHoldsUpNoOther) {
  SimProcess sim({"--delay-ms", "5000", "--fault-conn", "1"});
  RawClient slow(sim.Port());
  slow.Send("UPL\tBAR\t0\t\r\n");
  RawClient fast(sim.Port());
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(fast.Upload("RWS", "1"), "END\tRWS\t\r\n");
  EXPECT_LT(Since(start), Ms(2500));
}

// Records of the table code, numbered from 1, each with a text of the
// given size; the download that stores them and the upload answer that
// gives them back.
struct Records {
  std::string download;
  std::string answer;
};
Records MakeRecords(const std::string &code, int count, std::size_t textSize) {
  Records r;
  for (int i = 1; i <= count; ++i) {
    std::string text(textSize, static_cast<char>('a' + i % 26));
    r.answer += code + "\t" + std::to_string(i) + "\t" + text + "\t\r\n";
  }
  r.download = "DWL\t" + code + "\t\r\n" + r.answer + "END\t" + code + "\t\r\n";
  r.answer += "END\t" + code + "\t\r\n";
  return r;
}

// Delayed answers on many connections at once are paced side by side,
// each on its own schedule and with its own bytes, not one after another.
TEST(SimFaults, ManyDelayedAnswersAtOnceEachKeepTheirSchedule) {
  SimProcess sim({"--delay-ms", "10"});
  const Records bars = MakeRecords("BAR", 20, 10);
  {
    RawClient seed(sim.Port());
    seed.Send(bars.download);
    ASSERT_EQ(seed.ReadUntil("\r\n", 100), "");  // a download is not answered
  }
  constexpr int kClients = 64;
  std::vector<std::unique_ptr<RawClient>> clients;
  for (int i = 0; i < kClients; ++i) clients.push_back(std::make_unique<RawClient>(sim.Port()));
  auto start = std::chrono::steady_clock::now();
  for (auto &client : clients) client->Send("UPL\tBAR\t0\t\r\n");
  for (auto &client : clients) EXPECT_EQ(client->ReadUntil("END\tBAR\t\r\n"), bars.answer);
  // Each answer's 21 lines are due 10 ms apart; one after another, the 64
  // answers would take over 13 s.
  EXPECT_GE(Since(start), Ms(21 * 10));
  EXPECT_LT(Since(start), Ms(5000));
}

// A host that reads nothing fills its connection's send buffer; the other
// delayed answers still go out on time, and its own answer is whole once
// it reads.
TEST(SimFaults, AHostThatStopsReadingHoldsUpNoOtherDelayedAnswer) {
  SimProcess sim({"--delay-ms", "1"});
  const Records bars = MakeRecords("BAR", 100, 32 * 1024);
  const Records departments = MakeRecords("DEP", 3, 10);
  {
    RawClient seed(sim.Port());
    seed.Send(bars.download + departments.download);
    ASSERT_EQ(seed.ReadUntil("\r\n", 100), "");
  }
  RawClient stalled(sim.Port(), 4096);
  stalled.Send("UPL\tBAR\t0\t\r\n");
  // Nothing outside the simulator shows its send buffer full; by then all
  // 100 lines of the answer (one each millisecond) have fallen due.
  std::this_thread::sleep_for(Ms(300));
  // More connections than the simulator has pacing threads: some share the
  // stalled one's.
  std::vector<std::unique_ptr<RawClient>> others;
  for (int i = 0; i < 17; ++i) others.push_back(std::make_unique<RawClient>(sim.Port()));
  auto start = std::chrono::steady_clock::now();
  for (auto &other : others) other->Send("UPL\tDEP\t0\t\r\n");
  for (auto &other : others)
    EXPECT_EQ(other->ReadUntil("END\tDEP\t\r\n", 2000), departments.answer);
  EXPECT_LT(Since(start), Ms(2000));
  EXPECT_EQ(stalled.ReadUntil("END\tBAR\t\r\n", 5000), bars.answer);
}

TEST(SimFaults, StopEndsAWaitingDelayedAnswer) {
  SimProcess sim({"--delay-ms", "60000"});
  RawClient client(sim.Port());
  client.Send("UPL\tBAR\t0\t\r\n");
  ASSERT_TRUE(client.Quiet(100));
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(kill(sim.Pid(), SIGTERM), 0);
  EXPECT_EQ(sim.Stop(), 0);
  EXPECT_LT(Since(start), Ms(2000));
}

}  // namespace
}  // namespace vantrel::test
