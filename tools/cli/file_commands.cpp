// Files sent whole: fonts and bitmaps, and the batch front-ends (an item
// file through the string mode, a command file through the command-file
// interface). The front-ends connect by themselves and must not run on two
// threads at once, so scales take turns.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "commands.h"
#include "progress_board.h"
#include "scale_run.h"
#include "scales.h"

namespace vantrel::cli {

namespace {

enum class Outcome { Done, Unreachable, Failed };

ExitStatus EachScaleInTurn(const GlobalOptions &options,
                           const std::function<Outcome(const Target &)> &send) {
  const std::vector<Target> targets = ResolveTargets(options);
  for (const auto &t : targets) {
    if (t.address.empty()) {
      throw UsageFailure("push-items and push-commands reach scales over TCP only; use --scale");
    }
  }
  std::vector<std::string> labels;
  for (const auto &t : targets) labels.push_back(t.label);
  const bool many = targets.size() > 1;
  ProgressBoard board(labels, stderr, isatty(STDERR_FILENO) != 0);
  std::size_t unreachable = 0;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (many) board.SetProgress(i, "");
    const Outcome outcome = send(targets[i]);
    if (outcome == Outcome::Unreachable) ++unreachable;
    const std::string reason = outcome == Outcome::Unreachable
                                   ? "cannot connect; is the scale on and the address right?"
                                   : "the send failed part way; try again";
    if (many) {
      board.Finish(i, outcome == Outcome::Done, outcome == Outcome::Done ? "" : reason);
    } else if (outcome != Outcome::Done) {
      std::fprintf(stderr, "vantrel: %s: %s\n", targets[i].label.c_str(), reason.c_str());
    }
  }
  if (many) board.Close();
  if (unreachable == targets.size()) return kExitNoScale;
  if (many) return board.DoneCount() == targets.size() ? kExitOk : kExitSomeFailed;
  return unreachable == 0 ? kExitOk : kExitSomeFailed;
}

// The string-mode results that mean nothing could be sent to any scale.
void CheckItemsConvert(const std::string &file) {
  KQs_String_Init();
  const int result = KQs_String_Add_PLU(file.c_str());
  KQs_String_Init();
  switch (result) {
    case 1:
      return;
    case -1:
      throw UsageFailure("no item template: the interface strings file beside the library "
                         "needs a line beginning with FILE_PLU");
    case -2:
      throw UsageFailure("the item template (the FILE_PLU line) must begin with \"#\" and hold "
                         "at least one step");
    case -3:
      throw UsageFailure(file + ": cannot open the file for reading");
    default:
      throw UsageFailure(file + ": the items did not convert");
  }
}

ExitStatus PushItems(const GlobalOptions &options, const std::string &file) {
  CheckItemsConvert(file);
  return EachScaleInTurn(options, [&](const Target &target) {
    const int result = KQs_ToScale_Device_PLU(file.c_str(), target.address.c_str());
    if (result == 1) return Outcome::Done;
    return result == -4 ? Outcome::Unreachable : Outcome::Failed;
  });
}

ExitStatus PushCommands(const GlobalOptions &options, const std::string &file) {
  if (!std::ifstream(file)) throw UsageFailure(file + ": cannot open the file for reading");
  return EachScaleInTurn(options, [&](const Target &target) {
    const int result = Vantrel_TxDevice(target.address.c_str(), file.c_str());
    if (result == 0) return Outcome::Done;
    if (result == 2) return Outcome::Failed;
    // 1 is a failed connection or a failed send; only a connection that
    // never came leaves the socket's refusal or time-out behind.
    return Outcome::Unreachable;
  });
}

ExitStatus SendFont(const GlobalOptions &options, const std::string &file) {
  if (!KQ_LoadFont(file.c_str())) throw UsageFailure(file + ": cannot read the font file");
  ScaleJob job;
  job.perLink = [](KQ_Link *link) { return KQ_SetFont(link) == 1; };
  job.window = [] { return KQ_SetFont_Window(nullptr, 1); };
  return RunOnScales(options, ResolveTargets(options), job);
}

ExitStatus SendBitmap(const GlobalOptions &options, int slot, const std::string &file) {
  if (slot < 1 || slot > 15) throw UsageFailure("a bitmap slot is 1 to 15");
  if (!KQ_LoadBitmap(slot, file.c_str())) {
    throw UsageFailure(file + ": cannot read the bitmap file");
  }
  ScaleJob job;
  job.perLink = [](KQ_Link *link) { return KQ_SetBitmap(link) == 1; };
  job.window = [] { return KQ_SetBitmap_Window(nullptr, 1); };
  return RunOnScales(options, ResolveTargets(options), job);
}

struct FileArgs {
  std::string file;
  int slot = 0;
};

}  // namespace

void AddFileCommands(CommandLine &line) {
  auto args = std::make_shared<FileArgs>();
  auto *send = line.app.add_subcommand("send", "send a font or bitmap file");
  send->require_subcommand(1);
  auto *font = send->add_subcommand("font", "send a font file");
  font->add_option("file", args->file, "the font file")->required()->check(CLI::ExistingFile);
  font->callback(
      [&line, args] { line.run = [&line, args] { return SendFont(line.options, args->file); }; });
  auto *bitmap = send->add_subcommand("bitmap", "send a bitmap file into slot 1 to 15");
  bitmap->add_option("slot", args->slot, "the bitmap slot, 1 to 15")->required();
  bitmap->add_option("file", args->file, "the bitmap file")->required()->check(CLI::ExistingFile);
  bitmap->callback([&line, args] {
    line.run = [&line, args] { return SendBitmap(line.options, args->slot, args->file); };
  });

  auto *items =
      line.app.add_subcommand("push-items", "send an item text file by the item template");
  items->add_option("file", args->file, "the item text file")->required();
  items->callback(
      [&line, args] { line.run = [&line, args] { return PushItems(line.options, args->file); }; });
  auto *commands =
      line.app.add_subcommand("push-commands", "send a command file by the batch settings' format");
  commands->add_option("file", args->file, "the command file")->required();
  commands->callback([&line, args] {
    line.run = [&line, args] { return PushCommands(line.options, args->file); };
  });
}

}  // namespace vantrel::cli
