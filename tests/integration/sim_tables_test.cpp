// The simulator as a store: what a download leaves is what an upload gives
// back, byte for byte, with records replaced by key and tables cleared.
#include <gtest/gtest.h>

#include "vantrel/version.h"

#include <string>
#include <vector>

#include "sim_process.h"
#include "sim_raw_client.h"

namespace vantrel::test {
namespace {

// These tests download records into a simulator, upload the table again and compare the answer
// byte for byte. Block builds the DWL form that is sent and Answer the form expected back; both
// take lines without their line end and add CR LF. The records of a download take effect when its
// END line arrives, and a clear when CLR END arrives, so several tests look at the table before
// and after that line. Tests that send more than one block rely on their order, because the tables
// last as long as the process.
std::string Block(const std::string &code, const std::vector<std::string> &lines) {
  std::string out = "DWL\t" + code + "\t\r\n";
  for (const std::string &line : lines) out += line + "\r\n";
  return out + "END\t" + code + "\t\r\n";
}

// An answer is a block without its DWL line, so with no lines it is just the END line, as for an
// empty table.
std::string Answer(const std::string &code, const std::vector<std::string> &lines) {
  std::string out;
  for (const std::string &line : lines) out += line + "\r\n";
  return out + "END\t" + code + "\t\r\n";
}

// GoogleTest builds a new fixture for each test, so each one starts with its own process and none
// of another test's tables.
class SimTables : public ::testing::Test {
 protected:
  SimProcess sim;
  // The client takes its port from sim, so sim must be declared first. Members are destroyed in
  // reverse order, which closes the connection before the process goes away.
  RawClient client{sim.Port()};
};

TEST_F(SimTables, DownloadThenUploadGivesTheSameLinesAndEnd) {
  struct Case {
    std::string code;
    std::vector<std::string> lines;
  };
  // The fields include empty ones, a decimal comma, a vertical tab and the made-up code XQ9, all
  // of which must come back unchanged.
  const std::vector<Case> cases = {
      {"BAR", {"BAR\t1\tEAN\t0\t0\t0\t0\tA000\t", "BAR\t2\tITF\t1\t2\t3\t4\tB000\t"}},
      {"PLU", {"PLU\t7\t700\t\t0\t1234,2\t", "PLU\t8\t800\tx\x0by\t"}},
      {"CLS", {"CLS\t1\tFruit\t10\t"}},
      {"UNT", {"UNT\t3\tkg\t2\t1,0\t"}},
      {"SCP", {"SCP\t1\t2\t3\t", "SCP\t4\t5\t6\t"}},
      {"TC1", {"TC1\t1\ta\tb\t"}},
      {"FNT", {"FNT\t@@DJOO\t"}},
      {"BMP", {"BMP\t2\t@A\t", "BMP\t7\t@B\t"}},
      {"XQ9", {"XQ9\t1\tcustom\t"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_TRUE(client.Send(Block(c.code, c.lines)));
    // The cases share one simulator, so each table is checked while those of the earlier cases are
    // still stored.
    EXPECT_EQ(client.Upload(c.code, "0"), Answer(c.code, c.lines));
  }
}

TEST_F(SimTables, AnUnknownTableAnswersOnlyEnd) {
  EXPECT_EQ(client.Upload("DEP", "0"), "END\tDEP\t\r\n");
  EXPECT_EQ(client.Upload("REP", "1"), "END\tREP\t\r\n");
}

TEST_F(SimTables, ARecordReplacesTheOneWithItsKeyInPlace) {
  client.Send(Block("PLU", {"PLU\t1\tone\t", "PLU\t2\ttwo\t"}));
  // Key 1 takes over the place of the old record, key 2 is not in this block and stays, and key 3
  // is added at the end. A download merges into the table; it does not replace it.
  client.Send(Block("PLU", {"PLU\t1\tuno\t", "PLU\t3\ttres\t"}));
  EXPECT_EQ(client.Upload("PLU"),
            Answer("PLU", {"PLU\t1\tuno\t", "PLU\t2\ttwo\t", "PLU\t3\ttres\t"}));
  // The font has one record whatever it holds.
  client.Send(Block("FNT", {"FNT\t@A\t"}));
  client.Send(Block("FNT", {"FNT\t@B\t"}));
  EXPECT_EQ(client.Upload("FNT"), Answer("FNT", {"FNT\t@B\t"}));
}

TEST_F(SimTables, APrintFormatIsKeptWithItsItems) {
  // A LAB line, its LAS lines and the closing LAE form one record. The LAS after the second LAE
  // belongs to no format, and the PLU line is of another table, so neither is stored.
  client.Send(Block("LAB", {"LAB\t1\tone\t", "LAS\t1\t2\t", "LAS\t3\t4\t", "LAE\t", "LAB\t2\ttwo\t",
                            "LAE\t", "LAS\t9\t", "PLU\t1\t"}));
  // The new format 1 replaces the old one whole: both old LAS lines go, and format 2 keeps its
  // place behind it.
  client.Send(Block("LAB", {"LAB\t1\tnew\t", "LAS\t5\t", "LAE\t"}));
  EXPECT_EQ(client.Upload("LAB", "0"),
            Answer("LAB", {"LAB\t1\tnew\t", "LAS\t5\t", "LAE\t", "LAB\t2\ttwo\t", "LAE\t"}));
}

TEST_F(SimTables, ClearEmptiesATableAtItsEndLine) {
  client.Send(Block("BAR", {"BAR\t1\t", "BAR\t2\t"}));
  client.Send("CLR\tBAR\t0\t\r\n");
  // The clear is only pending here, so both records are still answered. This upload does not
  // cancel it either: the CLR END that follows empties the table.
  EXPECT_EQ(client.Upload("BAR", "0"), Answer("BAR", {"BAR\t1\t", "BAR\t2\t"}));
  client.Send("CLR\tEND\t\r\n");
  EXPECT_EQ(client.Upload("BAR", "0"), "END\tBAR\t\r\n");
}

TEST_F(SimTables, ClearWithACountRemovesReportsAndTs1RecordsUpToIt) {
  std::string ts1Tail = "\t1\t2\t3\t4\t5\ta\tb\tc\td\te\tf\tg\th\ti\t6\t7\t8\t9\t10\t11\t";
  std::vector<std::string> ts1;
  for (int n : {5, 3, 8}) ts1.push_back("TS1\t24\t1\t2" + ts1Tail + std::to_string(n) + "\t");
  client.Send(Block("TS1", ts1));
  const std::vector<std::string> reports = {"REP\t24\t1\t2\t3\t4\t5\t5\t0\t0\t",
                                            "RES\t1\t",
                                            "REE\t",
                                            "REP\t24\t1\t2\t3\t4\t5\t8\t0\t0\t",
                                            "RES\t2\t",
                                            "RES\t3\t",
                                            "REE\t"};
  client.Send(Block("REP", reports));
  client.Send("CLR\tTS1\t5\t\r\nCLR\tEND\t\r\nCLR\tREP\t5\t\r\nCLR\tEND\t\r\n");
  EXPECT_EQ(client.Upload("TS1", "0"), Answer("TS1", {ts1[2]}));
  // The first report, number 5, is three lines long and goes as a unit, so what is left begins at
  // index 3 with report 8.
  EXPECT_EQ(client.Upload("REP", "1"), Answer("REP", {reports.begin() + 3, reports.end()}));
  // -1 travels as 4294967295, which is no report number: everything goes.
  client.Send("CLR\tREP\t4294967295\t\r\nCLR\tEND\t\r\n");
  EXPECT_EQ(client.Upload("REP", "1"), "END\tREP\t\r\n");
}

// Each upload after a change answers the table as it is then, on every
// connection to the scale, however often it was answered before.
TEST_F(SimTables, EveryChangeShowsInTheNextUpload) {
  // This connection is opened before any change and sends none itself, so its answers show that
  // the tables belong to the scale and not to a connection.
  RawClient other(sim.Port());
  // A TS1 record's number, its key, is its field 22.
  auto ts1 = [](int n) {
    return "TS1\t24\t1\t2\t1\t2\t3\t4\t5\ta\tb\tc\td\te\tf\tg\th\ti\t6\t7\t8\t9\t" +
           std::to_string(n) + "\t11\t";
  };
  struct Step {
    const char *what;
    std::string send;
    std::string code;
    std::string answer;
  };
  // The steps run in order on one scale, and each answer builds on what the steps before left.
  // Clearing TS1 up to 5, for example, removes numbers 5 and 3 and keeps 8.
  const std::vector<Step> steps = {
      {"stored", Block("PLU", {"PLU\t1\tone\t", "PLU\t2\ttwo\t"}), "PLU",
       Answer("PLU", {"PLU\t1\tone\t", "PLU\t2\ttwo\t"})},
      {"replaced and added", Block("PLU", {"PLU\t1\tuno\t", "PLU\t3\ttres\t"}), "PLU",
       Answer("PLU", {"PLU\t1\tuno\t", "PLU\t2\ttwo\t", "PLU\t3\ttres\t"})},
      {"cleared", "CLR\tPLU\t0\t\r\nCLR\tEND\t\r\n", "PLU", "END\tPLU\t\r\n"},
      {"stored again", Block("PLU", {"PLU\t4\tvier\t"}), "PLU", Answer("PLU", {"PLU\t4\tvier\t"})},
      {"another table", Block("TS1", {ts1(5), ts1(3), ts1(8)}), "TS1",
       Answer("TS1", {ts1(5), ts1(3), ts1(8)})},
      {"cleared up to a number", "CLR\tTS1\t5\t\r\nCLR\tEND\t\r\n", "TS1", Answer("TS1", {ts1(8)})},
      {"the first table kept", "", "PLU", Answer("PLU", {"PLU\t4\tvier\t"})},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.what);
    // The last step sends nothing: it checks that storing and clearing TS1 left PLU as it was.
    if (!step.send.empty()) {
      ASSERT_TRUE(client.Send(step.send));
    }
    // Twice, so that a second answer from what was kept is checked too.
    EXPECT_EQ(client.Upload(step.code, "0"), step.answer);
    EXPECT_EQ(client.Upload(step.code, "0"), step.answer);
    EXPECT_EQ(other.Upload(step.code, "0"), step.answer);
  }
}

TEST_F(SimTables, ADownloadWithoutEndIsDroppedWhenTheNextCommandComes) {
  client.Send("DWL\tBAR\t\r\nBAR\t1\t\r\n");
  // The upload request ends the open download without storing it, so record 1 is gone for good.
  EXPECT_EQ(client.Upload("BAR", "0"), "END\tBAR\t\r\n");
  // The second DWL drops the block holding record 2 in the same way, and only record 3, whose
  // block has its END line, is stored.
  client.Send("DWL\tBAR\t\r\nBAR\t2\t\r\nDWL\tBAR\t\r\nBAR\t3\t\r\nEND\tBAR\t\r\n");
  EXPECT_EQ(client.Upload("BAR", "0"), "BAR\t3\t\r\nEND\tBAR\t\r\n");
}

TEST_F(SimTables, TheInformationRecordHasTwoLinesAndTakesNewTexts) {
  EXPECT_EQ(client.Upload("INF"), "INA\tVANTREL-SIM\t" VANTREL_VERSION_STRING
                                  "\t0\t\r\nINF\tvantrel-sim\tSIM\t1\t\t\r\nEND\tINF\t\r\n");
  // Only the INF line takes the sent fields; the INA line stays as the simulator made it. The
  // answer also has one more empty field than was sent.
  client.Send(Block("INF", {"INF\tShop\tCounter 2\t42\t"}));
  EXPECT_EQ(client.Upload("INF"), "INA\tVANTREL-SIM\t" VANTREL_VERSION_STRING
                                  "\t0\t\r\nINF\tShop\tCounter 2\t42\t\t\r\nEND\tINF\t\r\n");
}

TEST_F(SimTables, TheClockKeepsTheTimeItWasSet) {
  client.Send(Block("TIM", {"TIM\t12\t4\t22\t9\t5\t7\t"}));
  // The clock runs on from the time set, so the last field may read 7 or 8 while the others must
  // not move.
  std::string answer = client.Upload("TIM");
  // A second may pass between setting and reading.
  EXPECT_TRUE(answer == "TIM\t12\t4\t22\t9\t5\t7\t\r\nEND\tTIM\t\r\n" ||
              answer == "TIM\t12\t4\t22\t9\t5\t8\t\r\nEND\tTIM\t\r\n")
      << answer;
}

TEST_F(SimTables, SettingsAndTextsAnswerTheNumberAsked) {
  client.Send(Block("RWS", {"RWS\t3\t42\t", "RWS\t4\t44\t"}));
  client.Send(Block("RWT", {"RWT\t5\tline\x0bnext\t"}));
  // This replaces number 3 alone, so its value becomes 43.
  client.Send(Block("RWS", {"RWS\t3\t43\t"}));
  EXPECT_EQ(client.Upload("RWS", "3"), "RWS\t3\t43\t\r\nEND\tRWS\t\r\n");
  EXPECT_EQ(client.Upload("RWS", "9"), "END\tRWS\t\r\n");
  EXPECT_EQ(client.Upload("RWT", "5"), "RWT\t5\tline\x0bnext\t\r\nEND\tRWT\t\r\n");
  // Number 3 exists in RWS but not in RWT: each table has its own numbers, and one that is not
  // held gives only the END line.
  EXPECT_EQ(client.Upload("RWT", "3"), "END\tRWT\t\r\n");
}

TEST_F(SimTables, PasswordsAreStoredButNeverAnswered) {
  client.Send(Block("PAS", {"PAS\t1\t1234567\t"}));
  // The answer is the same as for an empty table, so the host cannot tell whether a password is
  // set.
  EXPECT_EQ(client.Upload("PAS", "1"), "END\tPAS\t\r\n");
}

TEST_F(SimTables, LinesEndedByLfAloneAreAccepted) {
  // The whole exchange goes out in one send, so the upload must see the download before it
  // completed. The answer ends its lines with CR LF although the request used LF alone.
  client.Send("DWL\tBAR\t\nBAR\t1\tx\t\nEND\tBAR\t\nUPL\tBAR\t0\t\n");
  EXPECT_EQ(client.ReadUntil("END\tBAR\t\r\n"), "BAR\t1\tx\t\r\nEND\tBAR\t\r\n");
}

TEST_F(SimTables, UnknownVerbsAndEmptyLinesAreIgnored) {
  // The six lines include an empty one, one with only a tab, and UPL and DWL without a table code.
  // None of them may upset the valid request that follows.
  client.Send("\r\nHELLO\tthere\t\r\nXYZ\r\n\t\r\nUPL\r\nDWL\r\n");
  EXPECT_EQ(client.Upload("BAR", "0"), "END\tBAR\t\r\n");
}

}  // namespace
}  // namespace vantrel::test
