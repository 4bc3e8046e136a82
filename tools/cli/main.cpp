// vantrel: the command line for people who run scales.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

#include "commands.h"
#include "vantrel/vantrel.h"
#include "vantrel/version.h"

using namespace vantrel::cli;

namespace {

// Standard error keeps the trace apart from the data that commands print on standard output.
void TraceToStandardError(void *, const char *line) { std::fprintf(stderr, "trace: %s\n", line); }
// A handler that does nothing, used without --verbose to keep the library's default trace out of
// the output.
void DropTrace(void *, const char *) {}

void AddGlobalOptions(CLI::App &app, GlobalOptions &o) {
  app.add_option("--scale", o.scales, "a scale's address or host name, ADDR[:PORT] (repeatable)")
      ->type_name("ADDR");
  app.add_option("--scales", o.scalesFile, "a file of scale addresses, one a line, # comments")
      ->type_name("FILE");
  app.add_option("--serial", o.serial, "a serial device, such as /dev/ttyUSB0")
      ->type_name("DEVICE");
  app.add_option("--baud", o.baud, "serial speed")->capture_default_str()->type_name("BAUD");
  app.add_option("--parity", o.parity, "none, odd, even, mark or space")
      ->capture_default_str()
      ->type_name("PARITY");
  app.add_option("--stop-bits", o.stopBits, "1, 1.5 or 2")->capture_default_str()->type_name("N");
  app.add_option("--byte-size", o.byteSize, "5 to 8")->capture_default_str()->type_name("N");
  app.add_option("--usb", o.usb, "a USB scale as VID:PID in hexadecimal")->type_name("VID:PID");
  app.add_option("--in-ep", o.inEndpoint, "USB endpoint to read from")
      ->capture_default_str()
      ->type_name("N");
  app.add_option("--out-ep", o.outEndpoint, "USB endpoint to write to")
      ->capture_default_str()
      ->type_name("N");
  app.add_option("--script", o.script, "write what would be sent to this script file")
      ->type_name("FILE");
  app.add_option("--answers", o.answers, "answer uploads from this script file")->type_name("FILE");
  app.add_option("--timeout", o.timeoutMs, "connect and receive time-out in ms")
      ->capture_default_str()
      ->check(CLI::Range(1, 600000))
      ->type_name("MS");
  app.add_option("--deadline", o.deadlineMs,
                 "the longest one exchange with a scale may take, in ms; 0 for no bound "
                 "(default: 60 s and three times what the data takes at a slow scale's pace)")
      ->check(CLI::NonNegativeNumber)
      ->type_name("MS");
  app.add_option("--mode", o.mode, "send mode: auto (as the scale asks), plain or flow")
      ->check(CLI::IsMember({"auto", "plain", "flow"}))
      ->capture_default_str()
      ->type_name("MODE");
  app.add_option("--format", o.format, "csv, json or table")
      ->check(CLI::IsMember({"csv", "json", "table"}))
      ->type_name("FORMAT");
  app.add_option("--encoding", o.encoding, "the scale's code page for texts (UTF-8, GBK, ...)")
      ->capture_default_str()
      ->type_name("NAME");
  app.add_flag("--verbose,-v", o.verbose,
               "show the flow-controlled mode's trace on standard error");
}

// Every command's help ends with the options that go before or after it,
// so that --help on a command tells the whole of how to call it.
std::string GlobalOptionsText(const CLI::App &app) {
  std::string text = "Global options (before or after the command):\n";
  for (const CLI::Option *option : app.get_options()) {
    if (option->check_lname("help") || option->check_lname("version")) continue;
    std::string line = "  " + option->get_name(false, true);
    // The value's name without the check CLI11 appends to it ("MS:INT in [1 - 600000]").
    if (option->get_type_size() != 0)
      line += " " + option->get_type_name().substr(0, option->get_type_name().find(':'));
    line.resize(std::max<std::size_t>(line.size() + 1, 30), ' ');
    std::string description = option->get_description();
    if (!option->get_default_str().empty()) description += " (" + option->get_default_str() + ")";
    text += line + description + "\n";
  }
  return text;
}

void AddFooters(CLI::App &command, const std::string &footer) {
  for (CLI::App *sub : command.get_subcommands({})) {
    sub->footer(footer);
    AddFooters(*sub, footer);
  }
}

}  // namespace

int main(int argc, char **argv) {
  CLI::App app{"vantrel: read and write the tables of networked label-printing price scales"};
  // The library is loaded at run time, so name both: a tool from one
  // package can meet a library from another.
  app.set_version_flag("--version", std::string("vantrel ") + VANTREL_VERSION_STRING +
                                        " (library " + Vantrel_Version() + ")");
  app.require_subcommand(1);
  app.fallthrough();
  GlobalOptions options;
  AddGlobalOptions(app, options);
  CommandLine line{app, options, {}};
  AddDeviceCommands(line);
  AddTableCommands(line);
  AddFileCommands(line);
  AddFooters(app, GlobalOptionsText(app));

  try {
    app.parse(argc, argv);
  } catch (const CLI::Success &e) {
    return app.exit(e);
  } catch (const CLI::ParseError &e) {
    app.exit(e);
    return kExitUsage;
  }
  // The library traces into standard output unless told otherwise, and
  // standard output is this tool's data.
  KQ_SetTraceHandler(options.verbose ? TraceToStandardError : DropTrace, nullptr);
  try {
    return line.run();
  } catch (const Failure &f) {
    std::fprintf(stderr, "vantrel: %s\n", f.what());
    return f.Status();
  } catch (const InputError &e) {
    std::fprintf(stderr, "vantrel: %s\n", e.what());
    return kExitUsage;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "vantrel: %s\n", e.what());
    return kExitSomeFailed;
  }
}
