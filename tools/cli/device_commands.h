// Commands about the scales themselves: finding them, their information,
// clocks, settings, texts and passwords.
#pragma once

#include <string>

#include "failure.h"
#include "options.h"

namespace vantrel::cli {

struct DiscoverArgs {
  int waitMs = 3000;
  int port = 33583;
  bool info = false;
};
struct ListenArgs {
  int port = 33581;
  int waitMs = 10000;
};

ExitStatus Discover(const GlobalOptions &options, const DiscoverArgs &args);
ExitStatus Listen(const GlobalOptions &options, const ListenArgs &args);
// One scale: its record; many: a table, a row per scale.
ExitStatus Info(const GlobalOptions &options);
ExitStatus ClockGet(const GlobalOptions &options);
ExitStatus ClockSet(const GlobalOptions &options, bool now, const std::string &when);
ExitStatus SettingGet(const GlobalOptions &options, int number);
ExitStatus SettingSet(const GlobalOptions &options, int number, int value);
ExitStatus TextGet(const GlobalOptions &options, int number);
ExitStatus TextSet(const GlobalOptions &options, int number, const std::string &text);
ExitStatus PasswordSet(const GlobalOptions &options, int number);

}  // namespace vantrel::cli
