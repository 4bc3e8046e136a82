// The scale's side of the flow-controlled send mode and of the answer line
// ends, on the raw wire.
#include <gtest/gtest.h>

#include "vantrel/version.h"

#include <string>
#include <vector>

#include "sim_files.h"
#include "sim_process.h"
#include "sim_raw_client.h"

namespace vantrel::test {
namespace {

// These tests start a simulator process per case, write raw bytes to its port with RawClient and
// compare the exact bytes that come back. Where flow control is used, a connection begins it by
// sending ESC R, and the scale grants an allowance as ESC, the length of the number, S and the
// number, so 300 comes back as 3S300 and -1 as 2S-1. After a grant, doubled ESC bytes in the
// host's data count as one. The later tests cover plain mode, the log of bytes sent beyond the
// grant, and the line ends of answers.
TEST(SimFlow, AnAllowanceRequestIsAnsweredWithItsDigits) {
  struct Case {
    std::vector<std::string> args;
    std::string reply;
  };
  const std::vector<Case> cases = {
      {{},
       "\x1b"
       "4S4096"},
      {{"--allowance", "300"},
       "\x1b"
       "3S300"},
      {{"--allowance", "-1"},
       "\x1b"
       "2S-1"},
      {{"--allowance", "0"},
       "\x1b"
       "1S0"},
      {{"--allowance", "99999999"},
       "\x1b"
       "8S99999999"},
  };
  for (const Case &c : cases) {
    std::vector<std::string> args = {"--connect-type", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SimProcess sim(args);
    RawClient client(sim.Port());
    SCOPED_TRACE(c.reply.substr(1));
    ASSERT_TRUE(client.Send("\x1bR"));
    EXPECT_EQ(client.ReadUntil(c.reply), c.reply);
    // A second request gets the same answer: the allowance is granted anew.
    client.Send("\x1bR");
    EXPECT_EQ(client.ReadUntil(c.reply), c.reply);
  }
}

// Connect type 1 shows up as the 1 that closes the INA line; a simulator started without the
// option puts 0 there.
TEST(SimFlow, TheInformationRecordAsksForTheMode) {
  SimProcess sim({"--connect-type", "1"});
  RawClient client(sim.Port());
  EXPECT_EQ(client.Upload("INF"), "INA\tVANTREL-SIM\t" VANTREL_VERSION_STRING
                                  "\t1\t\r\nINF\tvantrel-sim\tSIM\t1\t\t\r\nEND\tINF\t\r\n");
}

TEST(SimFlow, DoubledEscBytesAreStoredOnce) {
  SimProcess sim({"--connect-type", "1", "--allowance", "-1"});
  RawClient client(sim.Port());
  client.Send("\x1bR");
  // Reading the first grant here leaves the later ReadUntil to see only the second one.
  client.ReadUntil("-1");
  // The request may also fall between the bytes of a line.
  client.Send("DWL\tRWT\t\r\nRWT\t1\ta\x1b\x1b");
  // The send before ended on a complete ESC pair, so this ESC opens a new sequence and, with R, is
  // a request inside the record. The four ESC bytes after b are two pairs, so the stored text is
  // a, ESC, b, ESC, ESC.
  client.Send("\x1bRb\x1b\x1b\x1b\x1b\t\r\nEND\tRWT\t\r\n");
  EXPECT_EQ(client.ReadUntil("-1"), "\x1b"
                                    "2S-1");
  EXPECT_EQ(client.Upload("RWT", "1"), "RWT\t1\ta\x1b"
                                       "b\x1b\x1b\t\r\nEND\tRWT\t\r\n");
}

TEST(SimFlow, AnExchangeSentByteByByteGivesTheSameAnswer) {
  SimProcess sim({"--connect-type", "1", "--allowance", "-1"});
  RawClient client(sim.Port());
  const std::string wire =
      "\x1bRDWL\tRWT\t\r\nRWT\t2\t\x1b\x1bx\t\r\nEND\tRWT\t\r\n\x1bRUPL\tRWT\t2\t\n";
  // Single-byte sends let ESC and R, or the halves of a pair, arrive in separate reads, so the
  // parser has to keep its state between them.
  for (char c : wire) ASSERT_TRUE(client.Send(std::string(1, c)));
  // Both grants come before the record because the upload is asked for last. The stored ESC is
  // answered once, not doubled.
  EXPECT_EQ(client.ReadUntil("END\tRWT\t\r\n"), "\x1b"
                                                "2S-1"
                                                "\x1b"
                                                "2S-1"
                                                "RWT\t2\t\x1bx\t\r\nEND\tRWT\t\r\n");
}

// Without a connect type and a request, ESC has no special meaning, so two sent are two stored.
TEST(SimFlow, PlainModeKeepsEscBytesAsTheyCame) {
  SimProcess sim;
  RawClient client(sim.Port());
  client.Send("DWL\tRWT\t\r\nRWT\t1\ta\x1b\x1b\t\r\nEND\tRWT\t\r\n");
  EXPECT_EQ(client.Upload("RWT", "1"), "RWT\t1\ta\x1b\x1b\t\r\nEND\tRWT\t\r\n");
}

TEST(SimFlow, BytesBeyondTheAllowanceAreReported) {
  TempDir dir;
  std::string log = dir.Path("sim.log");
  SimProcess sim({"--connect-type", "1", "--allowance", "10", "--log", log});
  {
    RawClient client(sim.Port());
    // Before the first grant the host is still in plain mode: not counted.
    client.Send("UPL\tEND\t\r\n");
    // The grant starts the count at 10. The DWL line alone is 10 bytes and uses it up, so the two
    // ESC bytes and abcd are the 6 reported.
    client.Send("\x1bR");
    client.ReadUntil("S10");
    // 10 bytes allowed, 16 sent (the doubled ESC counts twice).
    client.Send("DWL\tRWS\t\r\n\x1b\x1b"
                "abcd");
    client.Send("\x1bR");
    client.ReadUntil("S10");
    // Exactly 10 bytes after a new grant fit it, so they add no excess of their own.
    client.Send("0123456789");
  }
  EXPECT_TRUE(WaitForFileText(log, "conn 1 - host sent 6 bytes beyond the allowance"));
}

TEST(SimFlow, AnswersEndAsAsked) {
  struct Case {
    std::string lineEnd;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"crlf", "RWS\t1\t2\t\r\nEND\tRWS\t\r\n"},
      {"lf", "RWS\t1\t2\t\nEND\tRWS\t\n"},
      {"escaped", "RWS\t1\t2\t\\\r\\\nEND\tRWS\t\\\r\\\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lineEnd);
    SimProcess sim({"--line-end", c.lineEnd});
    RawClient client(sim.Port());
    client.Send("DWL\tRWS\t\r\nRWS\t1\t2\t\r\nEND\tRWS\t\r\nUPL\tRWS\t1\t\r\n");
    // The text after the last tab of the expected answer is its line end, so the read stops at the
    // END line in the form asked for. For escaped that is four bytes: backslash, CR, backslash,
    // LF.
    EXPECT_EQ(client.ReadUntil("END\tRWS\t" + c.answer.substr(c.answer.rfind('\t') + 1)), c.answer);
  }
}

TEST(SimFlow, StoredTablesAnswerEndAsAsked) {
  struct Case {
    std::string lineEnd;
    std::string end;
  };
  const std::vector<Case> cases = {{"crlf", "\r\n"}, {"lf", "\n"}, {"escaped", "\\\r\\\n"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lineEnd);
    SimProcess sim({"--line-end", c.lineEnd});
    RawClient client(sim.Port());
    client.Send("DWL\tPLU\t\r\nPLU\t1\tone\t\r\nPLU\t2\ttwo\t\r\nEND\tPLU\t\r\n");
    const std::string answer =
        "PLU\t1\tone\t" + c.end + "PLU\t2\ttwo\t" + c.end + "END\tPLU\t" + c.end;
    // The second round asks again with no change in between, so a repeated answer must carry the
    // same line ends as the first.
    for (int round = 0; round < 2; ++round) {
      client.Send("UPL\tPLU\t0\t\r\n");
      EXPECT_EQ(client.ReadUntil("END\tPLU\t" + c.end), answer) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace vantrel::test
