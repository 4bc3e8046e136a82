// The command groups. Each adds its commands, their options and what they
// run to the command line; main() only parses and runs the one chosen.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

#include "failure.h"
#include "options.h"

namespace vantrel::cli {

struct CommandLine {
  CLI::App &app;
  const GlobalOptions &options;  // filled by the parse, read when the command runs
  std::function<ExitStatus()> run;
};

// discover, listen, info, clock, setting, text, password
void AddDeviceCommands(CommandLine &line);
// get, put, clear, fields
void AddTableCommands(CommandLine &line);
// send font, send bitmap, push-items, push-commands
void AddFileCommands(CommandLine &line);

}  // namespace vantrel::cli
