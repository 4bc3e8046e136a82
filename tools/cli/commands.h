// The commands, each a function of the global options and its own
// arguments, returning the exit status.
#pragma once

#include <optional>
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
struct TableArgs {
  std::string table;
  std::string file;           // put: the input; get: -o
  int n = 0;                  // get -n, clear N
  std::optional<int> clearN;  // put --clear [N]
  bool andClear = false;      // get ts1/report --and-clear
  std::string definition;     // custom --def
  std::string itemsFile;      // put printformat CSV: the items
};

ExitStatus Discover(const GlobalOptions &options, const DiscoverArgs &args);
ExitStatus Listen(const GlobalOptions &options, const ListenArgs &args);
ExitStatus Info(const GlobalOptions &options);
ExitStatus ClockGet(const GlobalOptions &options);
ExitStatus ClockSet(const GlobalOptions &options, bool now, const std::string &when);
ExitStatus SettingGet(const GlobalOptions &options, int number);
ExitStatus SettingSet(const GlobalOptions &options, int number, int value);
ExitStatus TextGet(const GlobalOptions &options, int number);
ExitStatus TextSet(const GlobalOptions &options, int number, const std::string &text);
ExitStatus PasswordSet(const GlobalOptions &options, int number);
ExitStatus GetTable(const GlobalOptions &options, const TableArgs &args);
ExitStatus PutTable(const GlobalOptions &options, const TableArgs &args);
ExitStatus ClearTable(const GlobalOptions &options, const TableArgs &args);
ExitStatus SendFont(const GlobalOptions &options, const std::string &file);
ExitStatus SendBitmap(const GlobalOptions &options, int slot, const std::string &file);
ExitStatus PushItems(const GlobalOptions &options, const std::string &file);
ExitStatus PushCommands(const GlobalOptions &options, const std::string &file);

}  // namespace vantrel::cli
