// Commands about the scale itself: finding it, its information, clock,
// settings, texts and passwords.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>

#include "commands.h"
#include "output.h"
#include "scale_run.h"
#include "shared.h"

namespace vantrel::cli {

namespace {

constexpr int kTextBytes = 256;

struct DiscoverArgs {
  int waitMs = 3000;
  int port = 33583;
  bool info = false;
};
struct ListenArgs {
  int port = 33581;
  int waitMs = 10000;
};
struct DeviceArgs {
  DiscoverArgs discover;
  ListenArgs listen;
  bool now = false;
  std::string when;
  int number = 0;
  int value = 0;
  std::string text;
};
constexpr int kMaxPassword = 9999999;

std::string Decoded(const GlobalOptions &options, const char *bytes) {
  TextEncoding encoding(options.encoding);
  std::optional<std::string> text = encoding.FromScale(bytes);
  if (!text || !IsValidUtf8(*text)) {
    throw Failure(kExitSomeFailed, "the scale's text is not " + encoding.Name() +
                                       "; try --encoding GBK (or the scale's code page)");
  }
  return *text;
}

RowTable InfoTable(const GlobalOptions &options, const std::string &address,
                   const InfoRecord &info) {
  RowTable table;
  table.columns = {"InaText1", "InaText2", "ConnectType", "InfText1", "InfText2", "InfNumber",
                   "InfText3"};
  std::vector<Cell> row = {{Decoded(options, info.InaText1)},
                           {Decoded(options, info.InaText2)},
                           {std::to_string(info.ConnectType), Cell::Type::Number},
                           {Decoded(options, info.InfText1)},
                           {Decoded(options, info.InfText2)},
                           {std::to_string(info.InfNumber), Cell::Type::Number},
                           {Decoded(options, info.InfText3)}};
  if (!address.empty()) {
    table.columns.insert(table.columns.begin(), "Address");
    row.insert(row.begin(), {address});
  }
  table.rows.push_back(std::move(row));
  return table;
}

ExitStatus ReportFailure(const GlobalOptions &options, const std::string &what) {
  std::fprintf(stderr, "vantrel: %s: %s\n", what.c_str(),
               ReasonText(KQ_GetLastError(), options.timeoutMs).c_str());
  return kExitSomeFailed;
}

// Runs one exchange on the one scale; the link is closed on every path.
template <typename Body>
ExitStatus OnOneScale(const GlobalOptions &options, const std::string &what, Body body) {
  KQ_Link *link = OpenSingle(options, ResolveTargets(options));
  ExitStatus status = kExitOk;
  try {
    if (!body(link)) status = ReportFailure(options, what);
  } catch (...) {
    KQ_Close(link);
    throw;
  }
  KQ_Close(link);
  return status;
}

ExitStatus OnEveryScale(const GlobalOptions &options, std::function<bool(KQ_Link *)> body) {
  ScaleJob job;
  job.perLink = std::move(body);
  return RunOnScales(options, ResolveTargets(options), job);
}

bool ParseTime(const std::string &text, TimeRecord &time) {
  int y, mo, d, h, mi, s;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6) {
    return false;
  }
  if (y < 2000 || y > 2255 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 ||
      s > 59 || h < 0 || mi < 0 || s < 0) {
    return false;
  }
  time = {y, mo, d, h, mi, s};
  return true;
}

// The password from standard input, or typed at the terminal without echo.
std::string ReadPassword(int number) {
  std::string line;
  if (isatty(STDIN_FILENO)) {
    std::fprintf(stderr, "Password %d: ", number);
    std::fflush(stderr);
    termios saved{};
    const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
      termios quiet = saved;
      quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
      tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::getline(std::cin, line);
    if (terminal) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fprintf(stderr, "\n");
  } else {
    std::getline(std::cin, line);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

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
    for (const auto &a : addresses) std::cout << a << "\n";
    return kExitOk;
  }
  RowTable all;
  ExitStatus status = kExitOk;
  for (const auto &address : addresses) {
    Target target{address, address};
    OpenLink open = Connect(options, target);
    InfoRecord info{};
    if (!open.link || !KQ_GetInfo(open.link, &info)) {
      std::fprintf(stderr, "vantrel: %s: %s\n", address.c_str(),
                   ReasonText(open.link ? KQ_GetLastError() : open.error, options.timeoutMs).c_str());
      status = kExitSomeFailed;
    } else {
      RowTable one = InfoTable(options, address, info);
      all.columns = one.columns;
      all.rows.push_back(one.rows[0]);
    }
    if (open.link) KQ_Close(open.link);
  }
  if (!all.rows.empty()) WriteOutput("", all, OutputFormat(options, ""));
  return status;
}

ExitStatus Listen(const GlobalOptions &options, const ListenArgs &args) {
  if (!KQ_FindDeviceTCP(args.port)) {
    throw UsageFailure("cannot listen on TCP port " + std::to_string(args.port) + ": " +
                       std::strerror(KQ_GetLastError()) + "; is another program using it?");
  }
  int count = 0;
  while (KQ_Link *link = KQ_FindNextDeviceTCP(args.waitMs, 0, 4096, 0)) {
    char peer[64] = {};
    if (!KQ_GetPeerName(link, peer, sizeof peer - 1)) std::strcpy(peer, "unknown");
    std::cout << peer << std::endl;
    ++count;
    KQ_Close(link);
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
  return OnOneScale(options, "reading the scale information", [&](KQ_Link *link) {
    InfoRecord info{};
    if (!KQ_GetInfo(link, &info)) return false;
    WriteOutput("", InfoTable(options, "", info), OutputFormat(options, ""));
    return true;
  });
}

ExitStatus ClockGet(const GlobalOptions &options) {
  return OnOneScale(options, "reading the clock", [&](KQ_Link *link) {
    TimeRecord t{};
    if (!KQ_GetTime(link, &t)) return false;
    std::printf("%04d-%02d-%02d %02d:%02d:%02d\n", t.Year, t.Month, t.Day, t.Hour, t.Minute,
                t.Second);
    return true;
  });
}

ExitStatus ClockSet(const GlobalOptions &options, bool now, const std::string &when) {
  TimeRecord time{};
  if (now == !when.empty()) {
    throw UsageFailure("clock set takes either --now or a time \"YYYY-MM-DD hh:mm:ss\"");
  }
  if (now) {
    KQ_InitTime(&time);
  } else if (!ParseTime(when, time)) {
    throw UsageFailure("\"" + when + "\" is not a time; write it as \"YYYY-MM-DD hh:mm:ss\", "
                       "from the year 2000");
  }
  return OnEveryScale(options, [time](KQ_Link *link) { return KQ_SetTime(link, &time) == 1; });
}

ExitStatus SettingGet(const GlobalOptions &options, int number) {
  return OnOneScale(options, "reading setting " + std::to_string(number), [&](KQ_Link *link) {
    int value = 0;
    if (!KQ_GetRWSpec(link, number, &value)) return false;
    std::printf("%d\n", value);
    return true;
  });
}

ExitStatus SettingSet(const GlobalOptions &options, int number, int value) {
  return OnEveryScale(options,
                      [=](KQ_Link *link) { return KQ_SetRWSpec(link, number, value) == 1; });
}

ExitStatus TextGet(const GlobalOptions &options, int number) {
  return OnOneScale(options, "reading text " + std::to_string(number), [&](KQ_Link *link) {
    char text[kTextBytes] = {};
    if (!KQ_GetRWText(link, number, text)) return false;
    std::cout << Decoded(options, text) << "\n";
    return true;
  });
}

ExitStatus TextSet(const GlobalOptions &options, int number, const std::string &text) {
  TextEncoding encoding(options.encoding);
  std::optional<std::string> bytes = encoding.ToScale(text);
  if (!bytes) throw UsageFailure("the text cannot be converted to " + encoding.Name());
  if (bytes->size() > kTextBytes - 1) {
    throw UsageFailure("the text is " + std::to_string(bytes->size()) +
                       " bytes long; a scale text holds at most 255");
  }
  const std::string scaleText = *bytes;
  return OnEveryScale(options, [=](KQ_Link *link) {
    return KQ_SetRWText(link, number, scaleText.c_str()) == 1;
  });
}

ExitStatus PasswordSet(const GlobalOptions &options, int number) {
  // Read before any connection, so a bad password sends nothing.
  const std::string typed = ReadPassword(number);
  if (typed.empty() || typed.size() > 7 ||
      typed.find_first_not_of("0123456789") != std::string::npos) {
    throw UsageFailure("a password is 1 to 7 digits (0 to " + std::to_string(kMaxPassword) + ")");
  }
  const int password = std::stoi(typed);
  return OnEveryScale(options, [=](KQ_Link *link) {
    return KQ_SetPassword(link, number, password) == 1;
  });
}

}  // namespace

void AddDeviceCommands(CommandLine &line) {
  auto a = std::make_shared<DeviceArgs>();
  const GlobalOptions &o = line.options;
  auto *cmd = line.app.add_subcommand("discover", "search the network for scales (UDP)");
  cmd->add_option("--wait", a->discover.waitMs, "ms to wait for answers")->capture_default_str();
  cmd->add_option("--port", a->discover.port, "the scales' search port")->capture_default_str();
  cmd->add_flag("--info", a->discover.info, "connect and show each scale's name and information");
  cmd->callback([&line, &o, a] { line.run = [&o, a] { return Discover(o, a->discover); }; });

  cmd = line.app.add_subcommand("listen", "wait for scales that call in over TCP");
  cmd->add_option("--port", a->listen.port, "TCP port to listen on")->capture_default_str();
  cmd->add_option("--wait", a->listen.waitMs, "ms to wait for each next scale")->capture_default_str();
  cmd->callback([&line, &o, a] { line.run = [&o, a] { return Listen(o, a->listen); }; });

  line.app.add_subcommand("info", "show the scales' information records")->callback([&line, &o] {
    line.run = [&o] { return Info(o); };
  });

  auto *clock = line.app.add_subcommand("clock", "read or set the scales' clocks");
  clock->require_subcommand(1);
  clock->add_subcommand("get", "show the scales' clocks")->callback([&line, &o] {
    line.run = [&o] { return ClockGet(o); };
  });
  auto *clockSet = clock->add_subcommand("set", "set the scales' clocks");
  clockSet->add_flag("--now", a->now, "to this computer's local time");
  clockSet->add_option("time", a->when, "the time as \"YYYY-MM-DD hh:mm:ss\", from the year 2000");
  clockSet->callback([&line, &o, a] { line.run = [&o, a] { return ClockSet(o, a->now, a->when); }; });

  auto *setting = line.app.add_subcommand("setting", "read or set a numbered setting");
  setting->require_subcommand(1);
  auto *settingGet = setting->add_subcommand("get", "show a setting");
  settingGet->add_option("number", a->number, "the setting's number")->required();
  settingGet->callback([&line, &o, a] { line.run = [&o, a] { return SettingGet(o, a->number); }; });
  auto *settingSet = setting->add_subcommand("set", "change a setting");
  settingSet->add_option("number", a->number, "the setting's number")->required();
  settingSet->add_option("value", a->value, "the new value, a whole number")->required();
  settingSet->callback([&line, &o, a] {
    line.run = [&o, a] { return SettingSet(o, a->number, a->value); };
  });

  auto *text = line.app.add_subcommand("text", "read or set a numbered text");
  text->require_subcommand(1);
  auto *textGet = text->add_subcommand("get", "show a text");
  textGet->add_option("number", a->number, "the text's number")->required();
  textGet->callback([&line, &o, a] { line.run = [&o, a] { return TextGet(o, a->number); }; });
  auto *textSet = text->add_subcommand("set", "change a text");
  textSet->add_option("number", a->number, "the text's number")->required();
  textSet->add_option("text", a->text, "the new text, at most 255 bytes in the scale's code page")
      ->required();
  textSet->callback([&line, &o, a] { line.run = [&o, a] { return TextSet(o, a->number, a->text); }; });

  auto *password = line.app.add_subcommand("password", "set a password");
  password->require_subcommand(1);
  auto *passwordSet = password->add_subcommand(
      "set", "set password NUMBER, read from standard input or typed without echo");
  passwordSet->add_option("number", a->number, "the password's number")->required();
  passwordSet->callback([&line, &o, a] { line.run = [&o, a] { return PasswordSet(o, a->number); }; });
}

}  // namespace vantrel::cli
