#include "password_prompt.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iterator>
#include <iostream>

namespace vantrel::cli {

namespace {

// What the terminal was before echo went off, for the signal handler:
// tcsetattr may be called from one.
termios theSaved{};
volatile sig_atomic_t theEchoOff = 0;

void RestoreEcho() {
  if (theEchoOff) tcsetattr(STDIN_FILENO, TCSAFLUSH, &theSaved);
  theEchoOff = 0;
}

void OnSignal(int number) {
  RestoreEcho();
  // Then end as the signal would have ended the tool.
  signal(number, SIG_DFL);
  raise(number);
}

class EchoOff {
 public:
  EchoOff() {
    if (tcgetattr(STDIN_FILENO, &theSaved) != 0) return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
      previous_[i] = signal(kSignals[i], OnSignal);
    termios quiet = theSaved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    theEchoOff = 1;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    active_ = true;
  }
  ~EchoOff() {
    if (!active_) return;
    RestoreEcho();
    for (std::size_t i = 0; i < std::size(kSignals); ++i) signal(kSignals[i], previous_[i]);
  }
  EchoOff(const EchoOff &) = delete;
  EchoOff &operator=(const EchoOff &) = delete;

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  sighandler_t previous_[std::size(kSignals)] = {};
  bool active_ = false;
};

}  // namespace

std::string ReadPassword(int number) {
  std::string line;
  if (isatty(STDIN_FILENO)) {
    std::fprintf(stderr, "Password %d: ", number);
    std::fflush(stderr);
    {
      EchoOff quiet;
      std::getline(std::cin, line);
    }
    std::fprintf(stderr, "\n");
  } else {
    std::getline(std::cin, line);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace vantrel::cli
