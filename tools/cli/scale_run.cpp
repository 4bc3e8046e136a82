#include "scale_run.h"

#include <unistd.h>

#include <cstdio>
#include <thread>

#include "progress_board.h"
#include "shared.h"

namespace vantrel::cli {

namespace {

struct HandlerState {
  ProgressBoard *board;
  const std::vector<std::size_t> *rowOfDevice;
};

void OnProgress(void *user, int event, int row, int column, const char *text) {
  auto *state = static_cast<HandlerState *>(user);
  if (event != KQ_PROGRESS_CELL || row < 0 || !text) return;
  const auto device = static_cast<std::size_t>(row);
  if (device >= state->rowOfDevice->size()) return;
  const std::size_t target = (*state->rowOfDevice)[device];
  if (column == 1) state->board->SetName(target, text);
  if (column == 2) state->board->SetProgress(target, text);
}

// The name the progress window shows for a scale, for the runs the tool
// drives itself.
std::string ScaleName(KQ_Link *link) {
  InfoRecord info{};
  if (!KQ_GetInfo(link, &info)) return {};
  std::string name = std::string(info.InfText1) + "-" + info.InfText2 + "-" +
                     std::to_string(info.InfNumber);
  if (IsValidUtf8(name)) return name;
  return Convert(name, "GB18030", "UTF-8").value_or("?");
}

std::string ConnectReason(int error, int timeoutMs) {
  // Serial, USB and script-file links fail to open without a socket error.
  if (error == 0) return "cannot open the link; check the device, the file or the address";
  return "cannot connect: " + ReasonText(error, timeoutMs);
}

}  // namespace

KQ_Link *OpenSingle(const GlobalOptions &options, const std::vector<Target> &targets) {
  if (targets.size() != 1) {
    throw UsageFailure("this command works on one scale; name just one");
  }
  OpenLink open = Connect(options, targets[0]);
  if (!open.link) {
    throw Failure(kExitNoScale,
                  targets[0].label + ": " + ConnectReason(open.error, options.timeoutMs));
  }
  return open.link;
}

namespace {

// The after step of one scale; empty when it passed, else the reason.
std::string RunAfter(const ScaleJob &job, std::size_t target, KQ_Link *link) {
  if (!job.after) return {};
  try {
    job.after(target, link);
    return {};
  } catch (const std::runtime_error &e) {
    return e.what();
  }
}

ExitStatus RunOnOne(const GlobalOptions &options, const Target &target, const ScaleJob &job) {
  KQ_Link *link = OpenSingle(options, {target});
  const bool ok = job.perLink(link);
  const int error = KQ_GetLastError();
  const std::string failed = ok ? RunAfter(job, 0, link) : ReasonText(error, options.timeoutMs);
  KQ_Close(link);
  if (ok && failed.empty()) return kExitOk;
  std::fprintf(stderr, "vantrel: %s: %s\n", target.label.c_str(), failed.c_str());
  return kExitSomeFailed;
}

}  // namespace

ExitStatus RunOnScales(const GlobalOptions &options, const std::vector<Target> &targets,
                       const ScaleJob &job) {
  if (targets.size() == 1) return RunOnOne(options, targets[0], job);

  std::vector<std::string> labels;
  for (const auto &t : targets) labels.push_back(t.label);
  ProgressBoard board(labels, stderr, isatty(STDERR_FILENO) != 0);
  std::vector<OpenLink> links = ConnectAll(options, targets);
  std::vector<std::size_t> rowOfDevice;
  for (std::size_t i = 0; i < links.size(); ++i) {
    if (links[i].link) {
      rowOfDevice.push_back(i);
    } else {
      board.Finish(i, false, ConnectReason(links[i].error, options.timeoutMs));
    }
  }
  if (rowOfDevice.empty()) {
    board.Close();
    return kExitNoScale;
  }

  // One thread per scale for what follows the transfer (the window run's
  // rows all end together) or for the whole job.
  auto finish = [&](std::size_t target, bool ok, int error) {
    std::string reason = ok ? RunAfter(job, target, links[target].link)
                            : ReasonText(error, options.timeoutMs);
    board.Finish(target, reason.empty(), reason);
  };
  std::vector<std::thread> threads;
  if (job.window) {
    KQ_ResetDevice();
    for (std::size_t target : rowOfDevice) KQ_AddDevice(links[target].link);
    HandlerState state{&board, &rowOfDevice};
    KQ_SetProgressHandler(OnProgress, &state);
    job.window();
    KQ_SetProgressHandler(nullptr, nullptr);
    for (std::size_t d = 0; d < rowOfDevice.size(); ++d) {
      const int index = static_cast<int>(d);
      const bool ok = KQ_GetDeviceResult(index) == 1;
      const int error = KQ_GetDeviceError(index);
      threads.emplace_back([&, target = rowOfDevice[d], ok, error] { finish(target, ok, error); });
    }
  } else {
    for (std::size_t target : rowOfDevice) {
      threads.emplace_back([&, target] {
        KQ_Link *link = links[target].link;
        board.SetName(target, ScaleName(link));
        board.SetProgress(target, "");
        const bool ok = job.perLink(link);
        finish(target, ok, KQ_GetLastError());
      });
    }
  }
  for (auto &t : threads) t.join();
  if (job.window) {
    KQ_FreeDevice();
  } else {
    std::vector<std::thread> closers;
    for (std::size_t target : rowOfDevice) {
      closers.emplace_back([link = links[target].link] { KQ_Close(link); });
    }
    for (auto &t : closers) t.join();
  }
  board.Close();
  return board.DoneCount() == targets.size() ? kExitOk : kExitSomeFailed;
}

}  // namespace vantrel::cli
