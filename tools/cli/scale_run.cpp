#include "scale_run.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "progress_board.h"
#include "shared.h"

namespace vantrel::cli {

namespace {

struct HandlerState {
  ProgressBoard *board;
  const std::vector<std::size_t> *rowOfDevice;
};

// The library reports rows by device index, which skips targets that did not connect. With targets
// 0 and 2 connected, rowOfDevice is {0, 2}, so row 1 updates board row 2.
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
  std::string name =
      std::string(info.InfText1) + "-" + info.InfText2 + "-" + std::to_string(info.InfNumber);
  if (IsValidUtf8(name)) return name;
  return Convert(name, "GB18030", "UTF-8").value_or("?");
}

std::string ConnectReason(int error, int timeoutMs) {
  // Serial, USB and script-file links fail to open without a socket error.
  if (error == 0) return "cannot open the link; check the device, the file or the address";
  return "cannot connect: " + ReasonText(error, timeoutMs);
}

}  // namespace

namespace {

bool DiskFull(const std::string &path) {
  const std::string::size_type slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  struct statvfs disk {};
  return statvfs(folder.c_str(), &disk) == 0 && disk.f_bavail == 0;
}

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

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

struct WindowResult {
  bool ok;
  CallFailure failure;
};

// The job's window variant over the links; the progress goes to the board.
std::vector<WindowResult> RunWindow(const ScaleJob &job, const std::vector<OpenLink> &links,
                                    const std::vector<std::size_t> &rowOfDevice,
                                    ProgressBoard &board, int deadlineMs) {
  KQ_ResetDevice();
  for (std::size_t target : rowOfDevice) KQ_AddDevice(links[target].link);
  HandlerState state{&board, &rowOfDevice};
  const Clock::time_point start = Clock::now();
  KQ_SetProgressHandler(OnProgress, &state);
  job.window();
  KQ_SetProgressHandler(nullptr, nullptr);
  const long long elapsed = MsSince(start);
  std::vector<WindowResult> results;
  for (std::size_t d = 0; d < rowOfDevice.size(); ++d) {
    const int index = static_cast<int>(d);
    results.push_back(
        {KQ_GetDeviceResult(index) == 1, {KQ_GetDeviceError(index), 0, elapsed, deadlineMs}});
  }
  return results;
}

ExitStatus Ended(const Target &target, const std::string &failed) {
  if (failed.empty()) return kExitOk;
  std::fprintf(stderr, "vantrel: %s: %s\n", target.label.c_str(), failed.c_str());
  return kExitSomeFailed;
}

ExitStatus RunOnOne(const GlobalOptions &options, const Target &target, const ScaleJob &job) {
  KQ_Link *link = OpenSingle(options, {target}, job.bytes);
  const Clock::time_point start = Clock::now();
  errno = 0;
  const bool ok = job.perLink(link);
  const CallFailure failure{KQ_GetLastError(), errno, MsSince(start),
                            DeadlineMs(options, job.bytes)};
  const std::string failed = ok ? RunAfter(job, 0, link) : FailureReason(options, failure);
  KQ_Close(link);
  return Ended(target, failed);
}

// One scale on a terminal: the window variant, so that its progress shows
// as a bar while it runs.
ExitStatus RunOnOneWithBar(const GlobalOptions &options, const Target &target,
                           const ScaleJob &job) {
  const std::vector<OpenLink> links{{OpenSingle(options, {target}, job.bytes), 0}};
  ProgressBoard board({target.label}, stderr, true);
  board.SetActivity(0, job.activity);
  const WindowResult result =
      RunWindow(job, links, {0}, board, DeadlineMs(options, job.bytes)).front();
  if (result.ok && !job.afterActivity.empty()) board.SetActivity(0, job.afterActivity);
  const std::string failed =
      result.ok ? RunAfter(job, 0, links[0].link) : FailureReason(options, result.failure);
  KQ_FreeDevice();
  board.Close();
  return Ended(target, failed);
}

}  // namespace

std::string FailureReason(const GlobalOptions &options, const CallFailure &failure) {
  const int error = failure.linkError;
  // The library's clock and this one read whole milliseconds at different
  // moments, so a call stopped right at its deadline may look a little
  // shorter from here.
  constexpr long long kClockSlackMs = 10;
  if ((error == ETIMEDOUT || error == EAGAIN) && failure.deadlineMs > 0 &&
      failure.elapsedMs + kClockSlackMs >= failure.deadlineMs) {
    const std::string deadline = failure.deadlineMs < 10000
                                     ? std::to_string(failure.deadlineMs) + " ms"
                                     : std::to_string((failure.deadlineMs + 999) / 1000) + " s";
    return "the transfer took longer than its deadline of " + deadline +
           "; a scale that is only slow needs a longer --deadline";
  }
  // A script file's failed write gives the system's error of that write
  // (EINVAL is a record refused before anything was written). Where there
  // is none, the system's own error may still be there; else a disk
  // without room says enough (the write may have failed as early as the
  // file's first line, at opening).
  if (options.script.empty() || error == EINVAL) return ReasonText(error, options.timeoutMs);
  int systemError = error != 0 ? error : failure.systemError;
  if (systemError == 0 && DiskFull(options.script)) systemError = ENOSPC;
  const std::string why = "writing the script file failed";
  return systemError == 0 ? why : why + " (" + SystemText(systemError) + ")";
}

KQ_Link *OpenSingle(const GlobalOptions &options, const std::vector<Target> &targets,
                    std::size_t bytes) {
  if (targets.size() != 1) {
    throw UsageFailure("this command works on one scale; name just one");
  }
  OpenLink open = Connect(options, targets[0], bytes);
  if (!open.link) {
    throw Failure(kExitNoScale,
                  targets[0].label + ": " + ConnectReason(open.error, options.timeoutMs));
  }
  return open.link;
}

ExitStatus RunOnScales(const GlobalOptions &options, const std::vector<Target> &targets,
                       const ScaleJob &job) {
  const bool terminal = isatty(STDERR_FILENO) != 0;
  if (targets.size() == 1) {
    return job.window && terminal ? RunOnOneWithBar(options, targets[0], job)
                                  : RunOnOne(options, targets[0], job);
  }
  std::vector<std::string> labels;
  for (const auto &t : targets) labels.push_back(t.label);
  ProgressBoard board(labels, stderr, terminal);
  std::vector<OpenLink> links = ConnectAll(options, targets, job.bytes);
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

  const int deadlineMs = DeadlineMs(options, job.bytes);
  // One thread per scale for what follows the transfer (the window run's
  // rows all end together) or for the whole job.
  auto finish = [&](std::size_t target, bool ok, const CallFailure &failure) {
    if (ok && !job.afterActivity.empty()) board.SetActivity(target, job.afterActivity);
    const std::string reason =
        ok ? RunAfter(job, target, links[target].link) : FailureReason(options, failure);
    board.Finish(target, reason.empty(), reason);
  };
  std::vector<std::thread> threads;
  // Outlives the threads that read it: they are joined below this block.
  std::vector<WindowResult> results;
  if (job.window) {
    for (std::size_t target : rowOfDevice) board.SetActivity(target, job.activity);
    results = RunWindow(job, links, rowOfDevice, board, deadlineMs);
    for (std::size_t d = 0; d < rowOfDevice.size(); ++d) {
      threads.emplace_back([&, d] { finish(rowOfDevice[d], results[d].ok, results[d].failure); });
    }
  } else {
    for (std::size_t target : rowOfDevice) {
      threads.emplace_back([&, target] {
        KQ_Link *link = links[target].link;
        board.SetName(target, ScaleName(link));
        board.SetActivity(target, job.activity);
        const Clock::time_point start = Clock::now();
        errno = 0;
        const bool ok = job.perLink(link);
        finish(target, ok, {KQ_GetLastError(), errno, MsSince(start), deadlineMs});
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
