// vantrel-fleet: keeps every scale of a shop or chain at the records it
// should hold, and keeps the record of what each held when.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <string>

#include "commands/commands.h"
#include "vantrel/vantrel.h"
#include "vantrel/version.h"

using namespace vantrel::fleet;

namespace {

// Discards the trace text the library hands over, so that it does not mix with the output of a
// command.
void DropTrace(void *, const char *) {}

// Declares the options that verify, sync and serve have in common. They are bound to the fields of
// a by reference, so a must live until parsing is done and the command has run.
void AddServeOptions(CLI::App *cmd, ServeArgs &a) {
  // capture_default_str copies the present value into the help text, so the defaults of ServeArgs
  // must be in place before this call.
  cmd->add_option("--concurrency", a.reconcile.concurrency,
                  "scales synced at once, each on its own link")
      ->capture_default_str();
  // The durations are kept as text here. ApplyOptions parses them when the command runs, so a bad
  // one is reported as a UsageError and not by the parser.
  cmd->add_option("--verify-every", a.verifyEvery,
                  "read every scale back this often (never: only when asked)")
      ->capture_default_str();
  cmd->add_flag("--verify-after-sync", a.reconcile.verifyAfterSync,
                "read the tables back after every download");
  cmd->add_option("--retry-min", a.retryMin, "first wait before a failed scale is tried again")
      ->capture_default_str();
  cmd->add_option("--retry-max", a.retryMax, "longest wait between tries")->capture_default_str();
  cmd->add_option("--name", a.name,
                  "this server's name among the servers of a database (default: the host name)");
  cmd->add_option("--groups", a.groups,
                  "drive only the scales of these groups, such as shop-12,shop-13");
  cmd->add_option("--lease", a.lease, "how long a scale stays this server's without a renewal")
      ->capture_default_str();
}

}  // namespace

// Declares the command line, parses it, then runs the one command chosen. Callbacks run during the
// parse and only store a function in run, so no command starts before the whole line has been
// accepted. The stored functions hold references to the variables of main, which all live until
// run returns.
int main(int argc, char **argv) {
  CLI::App app{"vantrel-fleet: keep every scale at the prices it should hold, and prove it"};
  app.set_version_flag("--version", std::string("vantrel-fleet ") + VANTREL_VERSION_STRING +
                                        " (library " + Vantrel_Version() + ")");
  // Exactly one command must be given. This also means that run has been set once the parse
  // succeeds.
  app.require_subcommand(1);
  // Options a subcommand does not know are passed up to the app, so "status --json" works as well
  // as "--json status". Subcommands inherit the setting when they are created, so it must stay
  // above them.
  app.fallthrough();
  GlobalOptions options;
  app.add_option(
      "--db", options.db,
      "a SQLite file or a PostgreSQL database (postgresql://USER@HOST:PORT/DB); default: "
      "$VANTREL_FLEET_DB, else ./fleet.db");
  app.add_flag("--json", options.json, "print JSON instead of a table");
  // Set by the callback of the chosen command and called once, after the parse.
  std::function<int()> run;

  app.add_subcommand("init", "create the database, or bring it to this version's schema")
      ->callback([&] { run = [&] { return Init(options); }; });

  auto *scale = app.add_subcommand("scale", "add, list and change the scales");
  // "scale" alone does nothing, so it needs one of its own subcommands.
  scale->require_subcommand(1);
  // Declared out here, not in a block, because the options write into it and ScaleAdd reads it
  // after the parse.
  ScaleAddArgs add;
  auto *scaleAdd = scale->add_subcommand("add", "add a scale");
  scaleAdd->add_option("name", add.name, "a name: letters, digits, . _ -")->required();
  scaleAdd
      ->add_option("address", add.address, "ADDRESS[:PORT], dotted IPv4 (port 33581 by default)")
      ->required();
  scaleAdd->add_option("--group", add.groups, "a group it belongs to (repeatable)");
  scaleAdd->add_option("--mode", add.mode, "send mode: auto, plain or flow")->capture_default_str();
  scaleAdd->add_option("--buffer", add.bufferSize, "the link's buffer size in bytes")
      ->capture_default_str();
  scaleAdd->add_option("--timeout", add.timeoutMs, "connect and answer time-out in ms")
      ->capture_default_str();
  scaleAdd
      ->add_option("--encoding", add.encoding,
                   "the scale's code page for texts, a name iconv knows")
      ->capture_default_str();
  scaleAdd->callback([&] { run = [&] { return ScaleAdd(options, add); }; });
  std::string file;
  auto *scaleImport =
      scale->add_subcommand("import", "add every scale of a CSV or JSON file, all or none");
  scaleImport
      ->add_option(
          "file", file,
          "columns name, address, groups (separated by ;), mode, buffer, timeout, encoding")
      ->required();
  scaleImport->callback([&] { run = [&] { return ScaleImport(options, file); }; });
  scale->add_subcommand("list", "list the scales")->callback([&] {
    run = [&] { return ScaleList(options); };
  });
  // Shared by remove, enable, disable and history. That works because only one of them can be
  // chosen in a run.
  std::string name;
  for (const char *verb : {"remove", "enable", "disable"}) {
    auto *cmd = scale->add_subcommand(verb, std::string(verb) + " a scale");
    cmd->add_option("name", name)->required();
    // The copy matters: both lambdas below capture v by value because they run after this turn of
    // the loop is over, when a reference to it would dangle.
    const std::string v = verb;
    cmd->callback([&, v] {
      run = [&, v] {
        // "remove" has its own function; the other two verbs differ only in the flag, which is
        // true for "enable".
        return v == "remove" ? ScaleRemove(options, name)
                             : ScaleEnable(options, name, v == "enable");
      };
    });
  }

  StageArgs stage;
  auto *stageCmd = app.add_subcommand("stage", "stage a batch of records from a CSV or JSON file");
  stageCmd->add_option("table", stage.table, "plu, barcode, class, dept, unit, scp, tr1 or custom")
      ->required();
  stageCmd->add_option("file", stage.file, "the records; - for none (with --delete)")->required();
  auto *all = stageCmd->add_flag("--all", stage.all, "for every scale (the default)");
  auto *group = stageCmd->add_option("--group", stage.group, "for the scales of a group");
  auto *one = stageCmd->add_option("--scale", stage.scale, "for one scale");
  // Excluding works both ways and returns the option it was called on, so this line rules out
  // --all with --group and --all with --scale. The next line adds the last pair, --group with
  // --scale.
  all->excludes(group)->excludes(one);
  group->excludes(one);
  stageCmd->add_option("--at", stage.at,
                       "when it takes effect: \"YYYY-MM-DD hh:mm\" local time (default now)");
  auto *del =
      stageCmd->add_option("--delete", stage.deleteKeys, "keys to delete, such as 12,15,40-49");
  auto *missing = stageCmd->add_flag("--delete-missing", stage.deleteMissing,
                                     "delete the keys this scope had that the file lacks");
  // Keys are either listed or worked out from what the file lacks, not both in one batch.
  del->excludes(missing);
  stageCmd->add_option("--format", stage.format, "csv or json (default: by the file's extension)");
  stageCmd
      ->add_option("--input-encoding", stage.inputEncoding,
                   "the encoding the file was saved in, such as GBK from a spreadsheet")
      ->capture_default_str();
  // Gone: each scale has its own code page. Kept hidden to say so.
  stageCmd->add_option("--encoding", stage.encoding)->group("");
  stageCmd->add_option("--def", stage.definition,
                       "custom: the table definition file (kept in the database)");
  stageCmd->callback([&] { run = [&] { return Stage(options, stage); }; });

  app.add_subcommand("batches", "list the batches")->callback([&] {
    run = [&] { return Batches(options); };
  });
  app.add_subcommand("status", "every scale's state, pending records and last error")
      ->callback([&] { run = [&] { return Status(options); }; });

  // Both stay empty when their options are left out, and History gets them so.
  std::string table, key;
  auto *history =
      app.add_subcommand("history", "what a scale held, since when and how it was confirmed");
  history->add_option("scale", name)->required();
  history->add_option("--table", table, "one table");
  history->add_option("--key", key, "one key (with --table)");
  history->callback([&] { run = [&] { return History(options, name, table, key); }; });

  // Only format has a starting value; since is required and so is always filled in.
  std::string since, format = "table";
  auto *audit =
      app.add_subcommand("audit", "every record each scale was confirmed to hold since a time");
  audit->add_option("--since", since, "\"YYYY-MM-DD hh:mm\" or a date, local time")->required();
  audit->add_option("--format", format, "table, csv or json")->capture_default_str();
  audit->callback([&] { run = [&] { return Audit(options, since, format); }; });

  std::vector<std::string> scales;
  // One set of arguments for verify, sync and serve, as only one of them runs. A default changed
  // here changes for all three.
  ServeArgs serve;
  auto *verify =
      app.add_subcommand("verify", "read the scales back, record any drift and repair it");
  verify->add_option("scales", scales, "the scales (default: all)");
  AddServeOptions(verify, serve);
  // The same function as for sync below; the true asks it to verify.
  verify->callback([&] { run = [&] { return SyncOnce(options, scales, true, serve); }; });
  auto *sync = app.add_subcommand("sync", "bring the scales up to date once, then stop");
  sync->add_option("scales", scales, "the scales (default: all)");
  AddServeOptions(sync, serve);
  sync->callback([&] { run = [&] { return SyncOnce(options, scales, false, serve); }; });
  auto *serveCmd = app.add_subcommand("serve", "keep the scales up to date until stopped");
  AddServeOptions(serveCmd, serve);
  // Only serve has these two options, so verify and sync leave both fields as ServeArgs sets them.
  serveCmd->add_option("--http", serve.http,
                       "serve the pages and the API on ADDRESS:PORT (or PORT, on loopback)");
  serveCmd->add_option("--token-file", serve.tokenFile,
                       "the bearer token that writes through the API need");
  serveCmd->callback([&] { run = [&] { return Serve(options, serve); }; });

  try {
    app.parse(argc, argv);
  } catch (const CLI::Success &e) {
    return app.exit(e);
  } catch (const CLI::ParseError &e) {
    // Prints the message, but the parser's own code is dropped so that all usage errors end with
    // kExitUsage.
    app.exit(e);
    return kExitUsage;
  }
  // Set before the command runs, so that the work of the command is covered from its start.
  KQ_SetTraceHandler(DropTrace, nullptr);
  try {
    return run();
  } catch (const UsageError &e) {
    std::fprintf(stderr, "vantrel-fleet: %s\n", e.what());
    // Handlers are tried in order, so the two specific types stand before std::exception. Usage
    // and database errors give kExitUsage, other exceptions kExitFailed.
    return kExitUsage;
  } catch (const DbError &e) {
    std::fprintf(stderr, "vantrel-fleet: %s\n", e.what());
    return kExitUsage;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "vantrel-fleet: %s\n", e.what());
    return kExitFailed;
  }
}
