// vantrel-sim: plays label-printing price scales on the network so that
// hosts, tests and demos run without hardware.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "log.h"
#include "options.h"
#include "scale.h"
#include "server.h"
#include "state_file.h"
#include "stop_signal.h"
#include "udp.h"
#include "vantrel/version.h"

namespace vantrel::sim {
namespace {

// Returns the code it was given, so that main and Run can report and leave in one statement;
// Finish ignores the result because it still has other tables to save.
int Fail(const std::string &text, int code) {
  std::fprintf(stderr, "vantrel-sim: %s\n", text.c_str());
  return code;
}

// With a count of 3 and the path "s" the scales use s.1, s.2 and s.3. Prepare tests for an empty
// path before it calls this, since an empty path would still gain a number here.
std::string StatePath(const Options &options, int number) {
  if (options.count == 1) return options.statePath;
  return options.statePath + "." + std::to_string(number);
}

// Signals are taken by sigwait on the main thread only; every thread
// started later inherits the mask.
sigset_t BlockStopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // Without this, sending to a peer that has closed its connection could end the whole process
  // instead of returning an error.
  signal(SIGPIPE, SIG_IGN);
  return set;
}

class Simulator {
 public:
  explicit Simulator(const Options &options) : options_(options) {}
  int Run(const sigset_t &stopSignals);

 private:
  std::string Prepare();
  void Announce();
  bool Finish();

  // Held by reference: the options in main must outlive the simulator.
  const Options &options_;
  // Members are destroyed in reverse order, so the server and the UDP responder go before the log,
  // stop signal and scales handed to them.
  Logger log_;
  StopSignal stop_;
  std::vector<std::unique_ptr<Scale>> scales_;
  // Either empty, when no state path is given, or index for index with scales_.
  std::vector<std::unique_ptr<StateFile>> states_;
  std::optional<Server> server_;
  std::optional<UdpResponder> udp_;
};

std::string Simulator::Prepare() {
  if (!log_.Open(options_.logPath)) return "cannot open the log file " + options_.logPath;
  for (int i = 1; i <= options_.count; ++i) {
    scales_.push_back(
        std::make_unique<Scale>(ScaleIdentity{i, options_.name, options_.connectType}));
    if (options_.statePath.empty()) continue;
    states_.push_back(std::make_unique<StateFile>(StatePath(options_, i)));
    if (!states_.back()->Load(*scales_.back(), log_))
      return "cannot read the state file " + states_.back()->Path();
  }
  // The index counts from 0, so index 0 is scale number 1. A failed save is only logged here and
  // service goes on; Finish saves again at exit.
  server_.emplace(options_, scales_, log_, stop_, [this](std::size_t i) {
    if (!states_.empty() && !states_[i]->Save(*scales_[i]))
      log_.Note("state", "cannot save " + states_[i]->Path());
  });
  if (std::string error = server_->Listen(); !error.empty()) return error;
  if (!options_.udp) return {};
  udp_.emplace(log_, stop_);
  return udp_->Open(options_.udpBind, options_.udpPort, options_.udpAnswerFrom);
}

void Simulator::Announce() {
  for (std::size_t i = 0; i < scales_.size(); ++i)
    std::printf("listening on %s\n", server_->Address(i).c_str());
  if (udp_) std::printf("udp listening on %s\n", udp_->Address().c_str());
  std::printf("ready\n");
  // Standard output to a pipe is buffered, so a program waiting for "ready" would not see it
  // without the flush.
  std::fflush(stdout);
}

int Simulator::Run(const sigset_t &stopSignals) {
  if (std::string error = Prepare(); !error.empty()) return Fail(error, 1);
  Announce();
  server_->Start();
  if (udp_) {
    std::vector<DiscoveryEntry> entries;
    for (std::size_t i = 0; i < scales_.size(); ++i)
      entries.push_back({server_->Port(i), options_.name});
    udp_->Start(std::move(entries));
  }
  int signal = 0;
  // The signals are already blocked, so one that arrived during Prepare has stayed pending and is
  // taken here at once.
  sigwait(&stopSignals, &signal);
  return Finish() ? 0 : 1;
}

// False when the tables could not be saved.
bool Simulator::Finish() {
  // Stop first, then join, then save: the final save has to see the last changes made by
  // connections.
  stop_.Trigger();
  server_->Join();
  if (udp_) udp_->Join();
  bool saved = true;
  for (std::size_t i = 0; i < states_.size(); ++i) {
    if (states_[i]->Save(*scales_[i])) continue;
    Fail("cannot save " + states_[i]->Path(), 1);
    saved = false;
  }
  if (!options_.dump) return saved;
  for (const auto &scale : scales_) {
    std::printf("scale %d\n", scale->Identity().number);
    std::string script = scale->Script(true);
    std::fwrite(script.data(), 1, script.size(), stdout);
  }
  std::fflush(stdout);
  return saved;
}

}  // namespace
}  // namespace vantrel::sim

int main(int argc, char **argv) {
  using namespace vantrel::sim;
  sigset_t stopSignals = BlockStopSignals();
  Options options;
  if (std::string error = ParseOptions(argc, argv, options); !error.empty()) {
    // Code 2 marks a bad command line, 1 a failure while preparing, running or saving.
    return Fail(error + " (see --help)", 2);
  }
  if (options.help) {
    std::fwrite(HelpText().data(), 1, HelpText().size(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("vantrel-sim %s\n", VANTREL_VERSION_STRING);
    return 0;
  }
  try {
    Simulator simulator(options);
    return simulator.Run(stopSignals);
  } catch (const std::exception &e) {
    return Fail(e.what(), 1);
  }
}
