// How a command ends when it cannot go on: the exit status and the words
// that tell the user what happened and what to do.
#pragma once

#include <stdexcept>
#include <string>

#include "errors.h"

namespace vantrel::cli {

enum ExitStatus {
  kExitOk = 0,
  kExitSomeFailed = 1,  // a transfer to some scale failed
  kExitUsage = 2,       // usage error or bad input file: nothing was sent
  kExitNoScale = 3,     // no scale could be reached
};

class Failure : public std::runtime_error {
 public:
  Failure(ExitStatus status, const std::string &message)
      : std::runtime_error(message), status_(status) {}
  ExitStatus Status() const { return status_; }

 private:
  ExitStatus status_;
};

// A bad argument or input file: found before anything is sent.
inline Failure UsageFailure(const std::string &message) { return {kExitUsage, message}; }

// The reason behind a socket error code, in words a shop technician can act
// on ("no answer within 1000 ms; is the scale on?").
std::string ReasonText(int error, int timeoutMs);

using common::SystemText;

}  // namespace vantrel::cli
