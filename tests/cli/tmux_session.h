// A terminal for the tool: a tmux session of a given size that a test
// starts on a private socket and that ends with the object.
#pragma once

#include <string>

namespace vantrel::test {

class Tmux {
 public:
  Tmux(const std::string &socket, int columns, int rows);
  ~Tmux();
  Tmux(const Tmux &) = delete;
  Tmux &operator=(const Tmux &) = delete;

  static bool Installed();
  // Runs a shell command in the session's one window.
  bool Start(const std::string &command);
  // The visible screen; with history, the scrollback above it as well, and
  // lines the terminal wrapped joined again.
  std::string Screen(bool history = false) const;
  // The screen once it shows text, polled for at most 20 s.
  std::string WaitFor(const std::string &text, bool history = false) const;
  // Keys as tmux send-keys takes them ("C-c", "Enter", "abc").
  void Keys(const std::string &keys) const;

 private:
  std::string Run(const std::string &arguments) const;
  std::string socket_;
  int columns_, rows_;
};

}  // namespace vantrel::test
