// vantrel: the command line for people who run scales.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <string>

#include "commands.h"
#include "vantrel/vantrel.h"
#include "vantrel/version.h"

using namespace vantrel::cli;

namespace {

void TraceToStandardError(void *, const char *line) { std::fprintf(stderr, "trace: %s\n", line); }
void DropTrace(void *, const char *) {}

void AddGlobalOptions(CLI::App &app, GlobalOptions &o) {
  app.add_option("--scale", o.scales, "a scale's address or host name, ADDR[:PORT] (repeatable)");
  app.add_option("--scales", o.scalesFile, "a file of scale addresses, one a line, # comments");
  app.add_option("--serial", o.serial, "a serial device, such as /dev/ttyUSB0");
  app.add_option("--baud", o.baud, "serial speed")->capture_default_str();
  app.add_option("--parity", o.parity, "none, odd, even, mark or space")->capture_default_str();
  app.add_option("--stop-bits", o.stopBits, "1, 1.5 or 2")->capture_default_str();
  app.add_option("--byte-size", o.byteSize, "5 to 8")->capture_default_str();
  app.add_option("--usb", o.usb, "a USB scale as VID:PID in hexadecimal");
  app.add_option("--in-ep", o.inEndpoint, "USB endpoint to read from")->capture_default_str();
  app.add_option("--out-ep", o.outEndpoint, "USB endpoint to write to")->capture_default_str();
  app.add_option("--script", o.script, "write what would be sent to this script file");
  app.add_option("--answers", o.answers, "answer uploads from this script file");
  app.add_option("--timeout", o.timeoutMs, "connect and receive time-out in ms")
      ->capture_default_str()
      ->check(CLI::Range(1, 600000));
  app.add_option("--mode", o.mode, "send mode")
      ->check(CLI::IsMember({"auto", "plain", "flow"}))
      ->capture_default_str();
  app.add_option("--format", o.format, "csv, json or table")
      ->check(CLI::IsMember({"csv", "json", "table"}));
  app.add_option("--encoding", o.encoding, "the scale's code page for texts (UTF-8, GBK, ...)")
      ->capture_default_str();
  app.add_flag("--verbose,-v", o.verbose, "show the flow-controlled mode's trace on standard error");
}

const char *kTables = "plu, barcode, class, dept, unit, scp, tr1, tc1, ts1, report, printformat "
                      "or custom";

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
  std::function<ExitStatus()> run;

  DiscoverArgs discover;
  auto *cmd = app.add_subcommand("discover", "search the network for scales (UDP)");
  cmd->add_option("--wait", discover.waitMs, "ms to wait for answers")->capture_default_str();
  cmd->add_option("--port", discover.port, "the scales' search port")->capture_default_str();
  cmd->add_flag("--info", discover.info, "connect and show each scale's name and information");
  cmd->callback([&] { run = [&] { return Discover(options, discover); }; });

  ListenArgs listen;
  cmd = app.add_subcommand("listen", "wait for scales that call in over TCP");
  cmd->add_option("--port", listen.port, "TCP port to listen on")->capture_default_str();
  cmd->add_option("--wait", listen.waitMs, "ms to wait for each next scale")->capture_default_str();
  cmd->callback([&] { run = [&] { return Listen(options, listen); }; });

  app.add_subcommand("info", "show the scale's information record")->callback([&] {
    run = [&] { return Info(options); };
  });

  auto *clock = app.add_subcommand("clock", "read or set the scale's clock");
  clock->require_subcommand(1);
  clock->add_subcommand("get", "show the scale's clock")->callback([&] {
    run = [&] { return ClockGet(options); };
  });
  bool now = false;
  std::string when;
  auto *clockSet = clock->add_subcommand("set", "set the scale's clock");
  clockSet->add_flag("--now", now, "to this computer's local time");
  clockSet->add_option("time", when, "\"YYYY-MM-DD hh:mm:ss\"");
  clockSet->callback([&] { run = [&] { return ClockSet(options, now, when); }; });

  int number = 0;
  int value = 0;
  std::string text;
  auto *setting = app.add_subcommand("setting", "read or set a numbered setting");
  setting->require_subcommand(1);
  auto *settingGet = setting->add_subcommand("get", "show a setting");
  settingGet->add_option("number", number)->required();
  settingGet->callback([&] { run = [&] { return SettingGet(options, number); }; });
  auto *settingSet = setting->add_subcommand("set", "change a setting");
  settingSet->add_option("number", number)->required();
  settingSet->add_option("value", value)->required();
  settingSet->callback([&] { run = [&] { return SettingSet(options, number, value); }; });

  auto *textCmd = app.add_subcommand("text", "read or set a numbered text");
  textCmd->require_subcommand(1);
  auto *textGet = textCmd->add_subcommand("get", "show a text");
  textGet->add_option("number", number)->required();
  textGet->callback([&] { run = [&] { return TextGet(options, number); }; });
  auto *textSet = textCmd->add_subcommand("set", "change a text");
  textSet->add_option("number", number)->required();
  textSet->add_option("text", text)->required();
  textSet->callback([&] { run = [&] { return TextSet(options, number, text); }; });

  auto *password = app.add_subcommand("password", "set a password");
  password->require_subcommand(1);
  auto *passwordSet = password->add_subcommand(
      "set", "set password NUMBER, read from standard input or typed without echo");
  passwordSet->add_option("number", number)->required();
  passwordSet->callback([&] { run = [&] { return PasswordSet(options, number); }; });

  TableArgs table;
  auto *get = app.add_subcommand("get", std::string("read a table: ") + kTables);
  get->add_option("table", table.table)->required();
  get->add_option("-n", table.n, "the count or number passed to the scale")->capture_default_str();
  get->add_option("-o", table.file, "output file, or DIR/ for one file per scale");
  get->add_flag("--and-clear", table.andClear, "ts1 and report: clear what was read");
  get->add_option("--def", table.definition, "custom: the table definition file");
  get->callback([&] { run = [&] { return GetTable(options, table); }; });

  std::vector<int> clearValues;
  auto *put = app.add_subcommand("put", std::string("send a table from a CSV or JSON file: ") + kTables);
  put->add_option("table", table.table)->required();
  put->add_option("file", table.file)->required();
  auto *clearOption =
      put->add_option("--clear", clearValues, "clear the table first (with N)")->expected(0, 1);
  put->add_option("--def", table.definition, "custom: the table definition file");
  put->add_option("--items", table.itemsFile, "printformat CSV: the items file");
  put->callback([&] {
    if (clearOption->count() > 0) table.clearN = clearValues.empty() ? 0 : clearValues[0];
    run = [&] { return PutTable(options, table); };
  });

  auto *clear = app.add_subcommand("clear", std::string("clear a table: ") + kTables);
  clear->add_option("table", table.table)->required();
  clear->add_option("n", table.n, "the count or number passed to the scale")->capture_default_str();
  clear->add_option("--def", table.definition, "custom: the table definition file");
  clear->callback([&] { run = [&] { return ClearTable(options, table); }; });

  std::string file;
  int slot = 0;
  auto *send = app.add_subcommand("send", "send a font or bitmap file");
  send->require_subcommand(1);
  auto *font = send->add_subcommand("font", "send a font file");
  font->add_option("file", file)->required()->check(CLI::ExistingFile);
  font->callback([&] { run = [&] { return SendFont(options, file); }; });
  auto *bitmap = send->add_subcommand("bitmap", "send a bitmap file into slot 1 to 15");
  bitmap->add_option("slot", slot)->required();
  bitmap->add_option("file", file)->required()->check(CLI::ExistingFile);
  bitmap->callback([&] { run = [&] { return SendBitmap(options, slot, file); }; });

  auto *pushItems = app.add_subcommand("push-items", "send an item text file by the item template");
  pushItems->add_option("file", file)->required();
  pushItems->callback([&] { run = [&] { return PushItems(options, file); }; });
  auto *pushCommands =
      app.add_subcommand("push-commands", "send a command file by the batch settings' format");
  pushCommands->add_option("file", file)->required();
  pushCommands->callback([&] { run = [&] { return PushCommands(options, file); }; });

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
    return run();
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
