#include "device_commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "output.h"
#include "password_prompt.h"
#include "scale_run.h"
#include "wire_values.h"

namespace vantrel::cli {

namespace {

// Includes the terminating zero, which leaves 255 bytes for the text itself.
constexpr int kTextBytes = 256;
// Used only in the message of PasswordSet, whose real check is the limit of 7 digits; the two must
// stay in step.
constexpr int kMaxPassword = 9999999;

std::string Decoded(const GlobalOptions &options, const char *bytes) {
  TextEncoding encoding(options.encoding);
  std::optional<std::string> text = encoding.FromScale(bytes);
  if (!text || !IsValidUtf8(*text)) {
    throw Failure(kExitSomeFailed, "the scale's text is not " + encoding.Name() +
                                       "; give the scale's code page with --encoding");
  }
  return *text;
}

const std::vector<std::string> kInfoColumns = {"InaText1", "InaText2",  "ConnectType", "InfText1",
                                               "InfText2", "InfNumber", "InfText3"};

std::vector<Cell> InfoCells(const GlobalOptions &options, const InfoRecord &info) {
  return {{Decoded(options, info.InaText1)},
          {Decoded(options, info.InaText2)},
          {std::to_string(info.ConnectType), Cell::Type::Number},
          {Decoded(options, info.InfText1)},
          {Decoded(options, info.InfText2)},
          {std::to_string(info.InfNumber), Cell::Type::Number},
          {Decoded(options, info.InfText3)}};
}

std::string TimeText(const TimeRecord &t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.Year, t.Month, t.Day, t.Hour,
                t.Minute, t.Second);
  return text;
}

[[noreturn]] void CallFailed(const GlobalOptions &options) {
  const int systemError = errno;
  throw std::runtime_error(FailureReason(options, {KQ_GetLastError(), systemError, 0, 0}));
}

// Reads one row of cells from every scale. One scale: the row alone; many:
// a table with the address first, the scales that failed left out (the
// progress table and its summary name them).
using ReadRow = std::function<std::vector<Cell>(KQ_Link *link)>;
ExitStatus ReadFromEvery(const GlobalOptions &options, std::vector<std::string> columns,
                         const ReadRow &read) {
  const std::vector<Target> targets = ResolveTargets(options);
  std::vector<std::optional<std::vector<Cell>>> rows(targets.size());
  ScaleJob job;
  job.perLink = [](KQ_Link *) { return true; };
  job.after = [&](std::size_t target, KQ_Link *link) { rows[target] = read(link); };
  const ExitStatus status = RunOnScales(options, targets, job);
  const bool many = targets.size() > 1;
  RowTable table{std::move(columns), {}};
  if (many) table.columns.insert(table.columns.begin(), "Address");
  for (std::size_t t = 0; t < targets.size(); ++t) {
    if (!rows[t]) continue;
    if (many) rows[t]->insert(rows[t]->begin(), Cell{targets[t].label});
    table.rows.push_back(std::move(*rows[t]));
  }
  if (!table.rows.empty()) WriteOutput("", table, OutputFormat(options, ""));
  return status;
}

// For commands that write: the body runs per link through RunOnScales, which also gives the exit
// status. The bodies passed here hold copies of their values and report success as true.
ExitStatus OnEveryScale(const GlobalOptions &options, std::function<bool(KQ_Link *)> body) {
  ScaleJob job;
  job.perLink = std::move(body);
  return RunOnScales(options, ResolveTargets(options), job);
}

// Runs one read on the one scale and prints its line.
ExitStatus ReadOne(const GlobalOptions &options,
                   const std::function<std::string(KQ_Link *)> &read) {
  const std::vector<Target> targets = ResolveTargets(options);
  if (targets.size() != 1) throw UsageFailure("this command reads one scale; name just one");
  std::string line;
  ScaleJob job;
  job.perLink = [](KQ_Link *) { return true; };
  job.after = [&](std::size_t, KQ_Link *link) { line = read(link); };
  const ExitStatus status = RunOnScales(options, targets, job);
  if (status == kExitOk) WriteText("", line + "\n");
  return status;
}

bool ParseTime(const std::string &text, TimeRecord &time) {
  int y, mo, d, h, mi, s;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) !=
      6) {
    return false;
  }
  if (y < 2000 || y > 2255 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 ||
      h < 0 || mi < 0 || s < 0) {
    return false;
  }
  time = {y, mo, d, h, mi, s};
  return true;
}

}  // namespace

ExitStatus Discover(const GlobalOptions &options, const DiscoverArgs &args) {
  const int found = KQ_FindDeviceUDP(args.port, 0, args.waitMs);
  if (found <= 0) {
    std::fprintf(stderr,
                 "vantrel: no scale answered the search within %d ms; are the scales on this "
                 "network, and is UDP port %d open?\n",
                 args.waitMs, args.port);
    return kExitNoScale;
  }
  std::vector<std::string> addresses;
  KQ_FindFirstDeviceUDP();
  char buffer[128];
  while (KQ_FindNextDeviceUDP(buffer, sizeof buffer - 1)) addresses.emplace_back(buffer);
  if (!args.info) {
    std::string all;
    for (const auto &a : addresses) all += a + "\n";
    WriteText("", all);
    return kExitOk;
  }
  RowTable table{kInfoColumns, {}};
  table.columns.insert(table.columns.begin(), "Address");
  ExitStatus status = kExitOk;
  for (const auto &address : addresses) {
    Target target{address, address};
    OpenLink open = Connect(options, target);
    InfoRecord info{};
    if (!open.link || !KQ_GetInfo(open.link, &info)) {
      std::fprintf(
          stderr, "vantrel: %s: %s\n", address.c_str(),
          ReasonText(open.link ? KQ_GetLastError() : open.error, options.timeoutMs).c_str());
      status = kExitSomeFailed;
    } else {
      std::vector<Cell> row = InfoCells(options, info);
      row.insert(row.begin(), Cell{address});
      table.rows.push_back(std::move(row));
    }
    if (open.link) KQ_Close(open.link);
  }
  if (!table.rows.empty()) WriteOutput("", table, OutputFormat(options, ""));
  return status;
}

ExitStatus Listen(const GlobalOptions &options, const ListenArgs &args) {
  if (!KQ_FindDeviceTCP(args.port)) {
    throw UsageFailure("cannot listen on TCP port " + std::to_string(args.port) + ": " +
                       SystemText(KQ_GetLastError()) + "; is another program using it?");
  }
  int count = 0;
  try {
    while (KQ_Link *link = KQ_FindNextDeviceTCP(args.waitMs, 0, 4096, 0)) {
      char peer[64] = {};
      if (!KQ_GetPeerName(link, peer, sizeof peer - 1)) std::strcpy(peer, "unknown");
      KQ_Close(link);
      ++count;
      WriteText("", std::string(peer) + "\n");
    }
  } catch (...) {
    KQ_EndFindDeviceTCP();
    throw;
  }
  KQ_EndFindDeviceTCP();
  (void)options;
  if (count == 0) {
    std::fprintf(stderr, "vantrel: no scale called in within %d ms\n", args.waitMs);
    return kExitNoScale;
  }
  return kExitOk;
}

ExitStatus Info(const GlobalOptions &options) {
  return ReadFromEvery(options, kInfoColumns, [&](KQ_Link *link) {
    InfoRecord info{};
    if (!KQ_GetInfo(link, &info)) CallFailed(options);
    return InfoCells(options, info);
  });
}

ExitStatus ClockGet(const GlobalOptions &options) {
  const std::vector<Target> targets = ResolveTargets(options);
  auto read = [&](KQ_Link *link) {
    TimeRecord t{};
    if (!KQ_GetTime(link, &t)) CallFailed(options);
    return TimeText(t);
  };
  if (targets.size() == 1) return ReadOne(options, read);
  return ReadFromEvery(options, {"Clock"},
                       [&](KQ_Link *link) { return std::vector<Cell>{Cell{read(link)}}; });
}

ExitStatus ClockSet(const GlobalOptions &options, bool now, const std::string &when) {
  TimeRecord time{};
  if (now == !when.empty()) {
    throw UsageFailure("clock set takes either --now or a time \"YYYY-MM-DD hh:mm:ss\"");
  }
  if (now) {
    KQ_InitTime(&time);
  } else if (!ParseTime(when, time)) {
    throw UsageFailure("\"" + common::Shown(when) +
                       "\" is not a time; write it as \"YYYY-MM-DD hh:mm:ss\", from the year 2000");
  }
  return OnEveryScale(options, [time](KQ_Link *link) { return KQ_SetTime(link, &time) == 1; });
}

ExitStatus SettingGet(const GlobalOptions &options, int number) {
  return ReadOne(options, [&](KQ_Link *link) {
    int value = 0;
    if (!KQ_GetRWSpec(link, number, &value)) CallFailed(options);
    return std::to_string(value);
  });
}

ExitStatus SettingSet(const GlobalOptions &options, int number, int value) {
  return OnEveryScale(options,
                      [=](KQ_Link *link) { return KQ_SetRWSpec(link, number, value) == 1; });
}

ExitStatus TextGet(const GlobalOptions &options, int number) {
  return ReadOne(options, [&](KQ_Link *link) {
    char text[kTextBytes] = {};
    if (!KQ_GetRWText(link, number, text)) CallFailed(options);
    return Decoded(options, text);
  });
}

ExitStatus TextSet(const GlobalOptions &options, int number, const std::string &text) {
  TextEncoding encoding(options.encoding);
  std::optional<std::string> bytes = encoding.ToScale(text);
  if (!bytes)
    throw UsageFailure("the text cannot be converted to " + encoding.Name() +
                       "; give the scale's code page with --encoding");
  if (const std::string refused = common::TextRefusal(*bytes, true); !refused.empty()) {
    throw UsageFailure("the text " + refused);
  }
  if (bytes->size() > kTextBytes - 1) {
    throw UsageFailure("the text is " + std::to_string(bytes->size()) +
                       " bytes long; a scale text holds at most 255");
  }
  const std::string scaleText = *bytes;
  return OnEveryScale(
      options, [=](KQ_Link *link) { return KQ_SetRWText(link, number, scaleText.c_str()) == 1; });
}

ExitStatus PasswordSet(const GlobalOptions &options, int number) {
  // Read before any connection, so a bad password sends nothing.
  const std::string typed = ReadPassword(number);
  if (typed.empty() || typed.size() > 7 ||
      typed.find_first_not_of("0123456789") != std::string::npos) {
    throw UsageFailure("a password is 1 to 7 digits (0 to " + std::to_string(kMaxPassword) + ")");
  }
  const int password = std::stoi(typed);
  return OnEveryScale(options,
                      [=](KQ_Link *link) { return KQ_SetPassword(link, number, password) == 1; });
}

}  // namespace vantrel::cli
