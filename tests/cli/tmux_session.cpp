/*
 * Drives a terminal by handing tmux commands to the shell, which find the same server again
 * through the socket path. Start opens the detached session, Keys types into it, and Screen
 * captures the pane into a file beside the socket and reads that back. The destructor ends the
 * server and the session with it.
 */
#include "tmux_session.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "sim_files.h"

namespace vantrel::test {

Tmux::Tmux(const std::string &socket, int columns, int rows)
    : socket_(socket), columns_(columns), rows_(rows) {}

Tmux::~Tmux() { std::system(("tmux -S " + socket_ + " kill-server 2>/dev/null").c_str()); }

bool Tmux::Installed() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

std::string Tmux::Run(const std::string &arguments) const {
  return "tmux -S " + socket_ + " " + arguments;
}

bool Tmux::Start(const std::string &command) {
  return std::system(Run("new-session -d -x " + std::to_string(columns_) + " -y " +
                         std::to_string(rows_) + " '" + command + "'")
                         .c_str()) == 0;
}

std::string Tmux::Screen(bool history) const {
  const std::string file = socket_ + ".screen";
  std::system(Run(std::string("capture-pane -p") + (history ? " -J -S -" : "") + " > " + file +
                  " 2>/dev/null")
                  .c_str());
  return ReadFile(file);
}

// After 400 waits of 50 ms the last screen is returned even without the text, so the caller has to
// check it.
std::string Tmux::WaitFor(const std::string &text, bool history) const {
  std::string screen = Screen(history);
  for (int i = 0; i < 400 && screen.find(text) == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    screen = Screen(history);
  }
  return screen;
}

void Tmux::Keys(const std::string &keys) const { std::system(Run("send-keys " + keys).c_str()); }

}  // namespace vantrel::test
