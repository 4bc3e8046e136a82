// Runs one job on every target scale: directly on one scale, and on many
// through the library's window variant (when the job has one) or one
// thread per scale, with the live progress table and a closing summary.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "failure.h"
#include "options.h"
#include "scales.h"

namespace vantrel::cli {

struct ScaleJob {
  // Moves the data over one link; true when it succeeded.
  std::function<bool(KQ_Link *link)> perLink;
  // The window variant over the device list, when the library has one.
  std::function<int()> window;
  // For every scale the job succeeded on, before its link is closed and on
  // that scale's own thread: reads what the link holds, or checks what the
  // scale took. A std::runtime_error thrown here fails that scale, its
  // message the reason.
  std::function<void(std::size_t target, KQ_Link *link)> after;
  // What one exchange moves, for the default deadline (scales.h).
  std::size_t bytes = kSmallBytes;
  // The words of the live table while the job and its after step run.
  std::string activity = "sending";
  std::string afterActivity;
};

// Why a call on a link failed, in words: the link's socket error (a time-out
// that came as the deadline passed named as that), or for a script file
// (which has no socket) the write to it that failed, such as a full disk.
struct CallFailure {
  int linkError = 0;    // KQ_GetLastError or KQ_GetDeviceError
  int systemError = 0;  // errno right after the call
  long long elapsedMs = 0;
  int deadlineMs = 0;
};
std::string FailureReason(const GlobalOptions &options, const CallFailure &failure);

ExitStatus RunOnScales(const GlobalOptions &options, const std::vector<Target> &targets,
                       const ScaleJob &job);

// Opens the one scale a command needs; a failure with exit status 3 when
// it cannot be reached, 2 when more than one scale was named.
KQ_Link *OpenSingle(const GlobalOptions &options, const std::vector<Target> &targets,
                    std::size_t bytes = kSmallBytes);

}  // namespace vantrel::cli
