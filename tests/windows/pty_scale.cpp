// The scale at the Linux end of a pseudo-terminal whose slave a Wine prefix
// maps as a COM port. The Windows test drives it with command lines over the
// port itself, so both ends stay in step without a side channel:
//   SETTINGS          -> one line with the slave's terminal settings as
//                        tcgetattr reads them here
//   RECORD            -> keep every byte that follows, until REPLAY
//   REPLAY            -> one line with the kept bytes in hex
//   ANSWER <hex>      -> write these bytes once the next line has arrived
//   PARTIAL <hex>     -> write these bytes at once (a line left unfinished)
//   XOFF              -> write XOFF and the line "X\t", and a second later
//                        XON and the line "XON\t"
// Usage: pty_scale <link to make> <ready file>. Runs until killed.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "hex_text.h"

using vantrel::test::Hex;
using vantrel::test::Unhex;

namespace {

int master = -1;

void WriteAll(const std::string &bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(master, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

unsigned Speed(speed_t s) {
  switch (s) {
    case B1200:
      return 1200;
    case B2400:
      return 2400;
    case B4800:
      return 4800;
    case B9600:
      return 9600;
    case B19200:
      return 19200;
    case B38400:
      return 38400;
    case B57600:
      return 57600;
    case B115200:
      return 115200;
    default:
      return 0;
  }
}

std::string Settings() {
  termios t{};
  if (tcgetattr(master, &t) != 0) return "tcgetattr failed";
  const tcflag_t size = t.c_cflag & CSIZE;
  const int bits = size == CS5 ? 5 : size == CS6 ? 6 : size == CS7 ? 7 : 8;
  char line[160];
  std::snprintf(line, sizeof line, "speed=%u bits=%d stop=%d parenb=%d parodd=%d ixon=%d ixoff=%d",
                Speed(cfgetospeed(&t)), bits, (t.c_cflag & CSTOPB) ? 2 : 1,
                (t.c_cflag & PARENB) ? 1 : 0, (t.c_cflag & PARODD) ? 1 : 0,
                (t.c_iflag & IXON) ? 1 : 0, (t.c_iflag & IXOFF) ? 1 : 0);
  return line;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: pty_scale LINK READY-FILE\n");
    return 2;
  }
  master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 1;
  const char *slave = ptsname(master);
  if (!slave) return 1;
  // Held open here so the master never sees a hang-up between the Windows
  // program's opens and closes of the port.
  const int keeper = open(slave, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (keeper < 0) return 1;
  unlink(argv[1]);
  if (symlink(slave, argv[1]) != 0) return 1;
  if (FILE *ready = std::fopen(argv[2], "w")) {
    std::fprintf(ready, "%s\n", slave);
    std::fclose(ready);
  }

  std::string line;
  std::string kept;
  std::string answer;
  bool recording = false;
  bool answerPending = false;
  for (;;) {
    char c;
    const ssize_t n = read(master, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      poll(nullptr, 0, 20);
      continue;
    }
    line += c;
    if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) continue;
    const std::string text = line.substr(0, line.size() - 2);
    if (text == "REPLAY") {
      recording = false;
      WriteAll(Hex(kept) + "\r\n");
      kept.clear();
    } else if (recording) {
      kept += line;
      if (answerPending) {
        answerPending = false;
        WriteAll(answer);
      }
    } else if (text == "SETTINGS") {
      WriteAll(Settings() + "\r\n");
    } else if (text == "RECORD") {
      recording = true;
      kept.clear();
    } else if (text.rfind("ANSWER ", 0) == 0) {
      answer = Unhex(text.substr(7));
      answerPending = true;
      recording = true;
      kept.clear();
    } else if (text == "XOFF") {
      WriteAll("\x13"
               "X\t\r\n");
      std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        WriteAll("\x11"
                 "XON\t\r\n");
      }).detach();
    } else if (text.rfind("PARTIAL ", 0) == 0) {
      WriteAll(Unhex(text.substr(8)));
    }
    line.clear();
  }
}
