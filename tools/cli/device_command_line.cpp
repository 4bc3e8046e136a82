// The device commands on the command line.
#include "commands.h"
#include "device_commands.h"

namespace vantrel::cli {

namespace {

// Holds the parsed values for all the device commands. The setting, text and password commands
// share number, and its meaning depends on the command chosen.
struct DeviceArgs {
  DiscoverArgs discover;
  ListenArgs listen;
  bool now = false;
  std::string when;
  int number = 0;
  int value = 0;
  std::string text;
};

}  // namespace

// Parsing only stores work: a command's callback puts a function into line.run, and the command
// does its job when that is called. The options write into the fields of a, so the callbacks hold
// shared copies that keep it alive after this function returns. The caller must keep line alive
// through the parse, and the global options until the command has run.
void AddDeviceCommands(CommandLine &line) {
  auto a = std::make_shared<DeviceArgs>();
  // Capturing this reference by reference binds to the options themselves, so the stored functions
  // stay valid once o is out of scope.
  const GlobalOptions &o = line.options;
  auto *cmd = line.app.add_subcommand("discover", "search the network for scales (UDP)");
  // The default shown in the help is read from the field at this moment, so it has to be set
  // before.
  cmd->add_option("--wait", a->discover.waitMs, "ms to wait for answers")->capture_default_str();
  cmd->add_option("--port", a->discover.port, "the scales' search port")->capture_default_str();
  cmd->add_flag("--info", a->discover.info, "connect and show each scale's name and information");
  cmd->callback([&line, &o, a] { line.run = [&o, a] { return Discover(o, a->discover); }; });

  cmd = line.app.add_subcommand("listen", "wait for scales that call in over TCP");
  cmd->add_option("--port", a->listen.port, "TCP port to listen on")->capture_default_str();
  cmd->add_option("--wait", a->listen.waitMs, "ms to wait for each next scale")
      ->capture_default_str();
  cmd->callback([&line, &o, a] { line.run = [&o, a] { return Listen(o, a->listen); }; });

  line.app.add_subcommand("info", "show the scales' information records")->callback([&line, &o] {
    line.run = [&o] { return Info(o); };
  });

  auto *clock = line.app.add_subcommand("clock", "read or set the scales' clocks");
  // Exactly one subcommand is needed: a bare "clock" is a parse error and leaves line.run alone.
  clock->require_subcommand(1);
  clock->add_subcommand("get", "show the scales' clocks")->callback([&line, &o] {
    line.run = [&o] { return ClockGet(o); };
  });
  auto *clockSet = clock->add_subcommand("set", "set the scales' clocks");
  clockSet->add_flag("--now", a->now, "to this computer's local time");
  // A positional argument; the blank between date and time means it must be quoted. The parser
  // demands neither this nor --now, and ClockSet receives both: "clock set --now" passes true and
  // an empty string.
  clockSet->add_option("time", a->when, "the time as \"YYYY-MM-DD hh:mm:ss\", from the year 2000");
  clockSet->callback(
      [&line, &o, a] { line.run = [&o, a] { return ClockSet(o, a->now, a->when); }; });

  auto *setting = line.app.add_subcommand("setting", "read or set a numbered setting");
  setting->require_subcommand(1);
  auto *settingGet = setting->add_subcommand("get", "show a setting");
  settingGet->add_option("number", a->number, "the setting's number")->required();
  settingGet->callback([&line, &o, a] { line.run = [&o, a] { return SettingGet(o, a->number); }; });
  auto *settingSet = setting->add_subcommand("set", "change a setting");
  settingSet->add_option("number", a->number, "the setting's number")->required();
  // Positionals fill in the order they are added: "setting set 5 12" gives number 5 and value 12.
  settingSet->add_option("value", a->value, "the new value, a whole number")->required();
  settingSet->callback(
      [&line, &o, a] { line.run = [&o, a] { return SettingSet(o, a->number, a->value); }; });

  auto *text = line.app.add_subcommand("text", "read or set a numbered text");
  text->require_subcommand(1);
  auto *textGet = text->add_subcommand("get", "show a text");
  textGet->add_option("number", a->number, "the text's number")->required();
  textGet->callback([&line, &o, a] { line.run = [&o, a] { return TextGet(o, a->number); }; });
  auto *textSet = text->add_subcommand("set", "change a text");
  textSet->add_option("number", a->number, "the text's number")->required();
  textSet->add_option("text", a->text, "the new text, at most 255 bytes in the scale's code page")
      ->required();
  textSet->callback(
      [&line, &o, a] { line.run = [&o, a] { return TextSet(o, a->number, a->text); }; });

  auto *password = line.app.add_subcommand("password", "set a password");
  password->require_subcommand(1);
  auto *passwordSet = password->add_subcommand(
      "set", "set password NUMBER, read from standard input or typed without echo");
  // Only the number is an argument. A password on the command line would show in process lists and
  // the shell's history.
  passwordSet->add_option("number", a->number, "the password's number")->required();
  passwordSet->callback(
      [&line, &o, a] { line.run = [&o, a] { return PasswordSet(o, a->number); }; });
}

}  // namespace vantrel::cli
