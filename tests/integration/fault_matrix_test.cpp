// Every transfer kind against every fault the simulator can play, in both
// send modes. Whatever a call reports is checked against what the
// simulator holds at the end (--dump): a download reported as done is
// stored whole, whatever the scale did with it, since the scale confirmed
// it; an upload reported as done holds exactly what the scale has; and no
// call waits past its bound.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "protocol/schema.h"
#include "sim_files.h"
#include "sim_process.h"
#include "tables/plu.h"
#include "vantrel/vantrel.h"

namespace vantrel::test {
namespace {

constexpr int kIoMs = 200;
// The longest honest wait: a flow-control request's twelve listening
// passes, the delays and pieces of the slowed faults, and a loaded machine.
constexpr int64_t kBoundMs = 12 * kIoMs + 8000;

PluRecord Plu(int number) {
  PluRecord plu;
  KQ_InitPLU(&plu);
  plu.Number = number;
  std::snprintf(plu.Name, sizeof plu.Name, "Item %d", number);
  return plu;
}

std::string PluLine(int number) {
  PluRecord plu = Plu(number);
  std::string line;
  AppendRecordLine(line, PluSchema(), &plu);
  return line;
}

// What the scale holds before each run: three items, a report, a clock and
// an RW value.
std::string SeedState() {
  std::string s = "ECS\tVER\t100\t\r\nDWL\tPLU\t\r\n";
  for (int i = 1; i <= 3; ++i) s += PluLine(i) + "\r\n";
  s += "END\tPLU\t\r\n";
  s +=
      "DWL\tREP\t\r\nREP\t24\t1\t2\t3\t4\t5\t7\t0\t0\t\r\nRES\t9\t2,1\t\r\nREE\t\r\nEND\tREP\t\r\n";
  s += "DWL\tTIM\t\r\nTIM\t31\t7\t1\t12\t0\t0\t\r\nEND\tTIM\t\r\n";
  s += "DWL\tRWS\t\r\nRWS\t3\t77\t\r\nEND\tRWS\t\r\n";
  return s + "END\tECS\t\r\n";
}

struct Kind {
  const char *name;
  const char *code;  // the table it moves
  // Runs the transfer; true when it reported success and, for an upload,
  // what it delivered is exactly what the scale holds.
  std::function<int(KQ_Link *, bool flow)> run;
  // For a download: what the dump must hold when it reported success.
  std::function<std::vector<std::string>(bool flow)> stored;
};

// Plain downloads are larger than the socket buffers hold, so that a scale
// closing half-way is met while they are sent; flow-controlled ones pace
// every thousand bytes and stay small.
int PluCount(bool flow) { return flow ? 3 : 2000; }

const std::vector<Kind> &Kinds() {
  static const std::vector<Kind> kinds = {
      {"PluDownload", "PLU",
       [](KQ_Link *link, bool flow) {
         KQ_SetFirstPLU();
         for (int i = 1; i <= PluCount(flow); ++i) {
           PluRecord plu = Plu(100 + i);
           KQ_SetNextPLU(&plu);
         }
         return KQ_SetPLU(link);
       },
       [](bool flow) {
         std::vector<std::string> lines;
         for (int i = 1; i <= PluCount(flow); ++i) lines.push_back(PluLine(100 + i));
         return lines;
       }},
      {"ClockDownload", "TIM",
       [](KQ_Link *link, bool) {
         TimeRecord t{2033, 3, 4, 5, 6, 0};
         return KQ_SetTime(link, &t);
       },
       [](bool) { return std::vector<std::string>{"TIM\t33\t3\t4\t5\t6\t"}; }},
      {"PluUpload", "PLU",
       [](KQ_Link *link, bool) {
         if (KQ_GetPLU(link, 0) != 1) return 0;
         if (KQ_GetFirstPLU(link) != 3) return -1;
         PluRecord plu;
         for (int i = 1; i <= 3; ++i) {
           if (!KQ_GetNextPLU(link, &plu) || plu.Number != i) return -1;
           if (std::strcmp(plu.Name, Plu(i).Name) != 0) return -1;
         }
         return 1;
       },
       nullptr},
      {"ReportUpload", "REP",
       [](KQ_Link *link, bool) {
         int greatest = KQ_GetReport(link, 1);
         if (greatest == 0) return 0;
         ReportRecord r;
         if (greatest != 7 || KQ_GetFirstReport(link) != 1 || !KQ_GetNextReport(link, &r))
           return -1;
         return r.Detail1 == 9 ? 1 : -1;
       },
       nullptr},
      {"InfoUpload", "INF",
       [](KQ_Link *link, bool) {
         InfoRecord info;
         std::memset(&info, 0, sizeof info);
         if (KQ_GetInfo(link, &info) != 1) return 0;
         return std::strcmp(info.InfText1, "Matrix") == 0 ? 1 : -1;
       },
       nullptr},
      {"ClockUpload", "TIM",
       [](KQ_Link *link, bool) {
         TimeRecord t{};
         if (KQ_GetTime(link, &t) != 1) return 0;
         return t.Year == 2031 && t.Month == 7 && t.Day == 1 ? 1 : -1;
       },
       nullptr},
      {"RwUpload", "RWS",
       [](KQ_Link *link, bool) {
         int value = 0;
         if (KQ_GetRWSpec(link, 3, &value) != 1) return 0;
         return value == 77 ? 1 : -1;
       },
       nullptr},
  };
  return kinds;
}

struct Fault {
  const char *name;
  std::function<std::vector<std::string>(const std::string &code)> args;
  // The link's transfer deadline (KQ_SetTransferDeadline); 0 for none.
  int deadlineMs = 0;
};

using Args = std::vector<std::string>;

const std::vector<Fault> &Faults() {
  static const std::vector<Fault> faults = {
      {"None", [](const std::string &) { return Args{}; }},
      {"CloseAfter3",
       [](const std::string &) {
         return Args{"--close-after", "3"};
       }},
      {"StallAfter2",
       [](const std::string &) {
         return Args{"--stall-after", "2"};
       }},
      {"Delay",
       [](const std::string &) {
         return Args{"--delay-ms", "30"};
       }},
      {"Split",
       [](const std::string &) {
         return Args{"--split", "64"};
       }},
      {"Garbage", [](const std::string &) { return Args{"--garbage"}; }},
      {"NoEnd", [](const std::string &) { return Args{"--no-end"}; }},
      {"Late",
       [](const std::string &) {
         return Args{"--late-ms", "500"};
       }},
      {"Endless",
       [](const std::string &code) {
         return Args{"--endless", code};
       }},
      {"EmptyLines",
       [](const std::string &code) {
         return Args{"--empty-lines", code};
       }},
      // One line every 100 ms never lets a wait pass: only the deadline ends it.
      {"Trickle",
       [](const std::string &code) {
         return Args{"--endless", code, "--delay-ms", "100"};
       },
       500},
      {"ForeignEnd",
       [](const std::string &code) {
         return Args{"--foreign-end", code};
       }},
  };
  return faults;
}

int64_t MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

class FaultMatrix : public testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(FaultMatrix, WhatIsReportedIsWhatTheScaleHolds) {
  const Fault &fault = Faults()[static_cast<std::size_t>(std::get<0>(GetParam()))];
  const bool flow = std::get<1>(GetParam());
  TempDir dir;
  for (const Kind &kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    std::string state = dir.Path(std::string(kind.name) + ".ecs");
    WriteFile(state, SeedState());
    Args args = {"--dump", "--state", state, "--name", "Matrix"};
    // An allowance smaller than a record line makes every line wait for
    // the scale, so a scale that closed is met on the way.
    if (flow) args.insert(args.end(), {"--connect-type", "1", "--allowance", "100"});
    for (const std::string &a : fault.args(kind.code)) args.push_back(a);
    SimProcess sim(args);

    auto start = std::chrono::steady_clock::now();
    KQ_Link *link = KQ_Connect(sim.Address().c_str(), 2000, kIoMs, 0, 4096, 0);
    if (link && fault.deadlineMs > 0) KQ_SetTransferDeadline(link, fault.deadlineMs);
    int result = link ? kind.run(link, flow) : 0;
    KQ_Close(link);
    int64_t took = MsSince(start);

    EXPECT_NE(result, -1) << "reported done, but not what the scale has";
    EXPECT_LT(took, kBoundMs);
    std::string dump = [&] {
      sim.Stop();
      return sim.Output();
    }();
    if (kind.stored && result == 1) {
      for (const std::string &line : kind.stored(flow)) {
        ASSERT_NE(dump.find(line), std::string::npos) << "reported done, not stored: " << line;
      }
    }
  }
  KQ_SetFirstPLU();
}

INSTANTIATE_TEST_SUITE_P(
    AllFaults, FaultMatrix,
    testing::Combine(testing::Range(0, static_cast<int>(Faults().size())), testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<int, bool>> &p) {
      return std::string(Faults()[static_cast<std::size_t>(std::get<0>(p.param))].name) +
             (std::get<1>(p.param) ? "Flow" : "Plain");
    });

}  // namespace
}  // namespace vantrel::test
