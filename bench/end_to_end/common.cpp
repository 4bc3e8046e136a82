/*
 * Holds the process-wide state and the small helpers that the benchmark's sections share. A
 * section stages numbered records, moves bytes over loopback sockets and reduces its timings with
 * Median, and the formatters turn the results into text. Header has to come before Row, since
 * together they write one Markdown table to out. main fills options, startCores and out before a
 * section runs.
 */
#include "common.h"

#include <sys/resource.h>

#include <cstring>

#include "typical_plu.h"

namespace end_to_end {

FILE *out = stdout;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

Options options;

void PinTo(int core) {
  // A negative core leaves the affinity alone. Otherwise only the calling thread is pinned, and
  // threads it starts later inherit that.
  if (core < 0) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(core, &set);
  pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

cpu_set_t startCores;

void Unpin() { pthread_setaffinity_np(pthread_self(), sizeof startCores, &startCores); }

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // For an even count this is the upper middle: {4, 1, 3, 2} gives 3. v must not be empty.
  return v[v.size() / 2];
}

PluRecord TypicalPlu(int i) {
  PluRecord r;
  std::memset(&r, 0, sizeof r);
  SetTypicalPluValues(r);
  r.Number = i + 1;
  r.ItemCode = 2000000 + i;
  std::snprintf(r.Index, sizeof r.Index, "IX%021d", i);
  for (char *t : {r.Name, r.Text1, r.Text2, r.Text3, r.Text4, r.Text5, r.Text6, r.Text7}) {
    // 13 characters of text and 11 digits make 24; the 25th byte is the terminator.
    std::snprintf(t, 25, "Text of item %011d", i);
  }
  return r;
}

void StagePlu(int count) {
  KQ_SetFirstPLU();
  for (int i = 0; i < count; ++i) {
    PluRecord r = TypicalPlu(i);
    KQ_SetNextPLU(&r);
  }
}

void SetBuffers(int fd, int size) {
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
}

int ConnectLoopback(uint16_t port, int bufferSize) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  // Set before connect, because TCP settles its window scaling in the handshake. Zero keeps the
  // system's sizes.
  if (bufferSize > 0) SetBuffers(fd, bufferSize);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // send may take only part, so the loop goes on with the rest. MSG_NOSIGNAL turns a closed
    // connection into an error return instead of SIGPIPE.
    ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::vector<std::string_view> Lines(std::string_view wire) {
  std::vector<std::string_view> lines;
  while (!wire.empty()) {
    std::size_t end = wire.find("\r\n");
    // A tail without CRLF still becomes a line. The views point into the caller's bytes, which
    // must outlive them.
    std::size_t size = end == std::string_view::npos ? wire.size() : end + 2;
    lines.push_back(wire.substr(0, size));
    wire.remove_prefix(size);
  }
  return lines;
}

void Row(const char *what, const std::string &library, const std::string &raw,
         const std::string &ratio) {
  std::fprintf(out, "| %s | %s | %s | %s |\n", what, library.c_str(), raw.c_str(), ratio.c_str());
}

std::string Rate(double lines, double seconds) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0fk lines/s (%.1f ms)", lines / seconds / 1000,
                seconds * 1000);
  return text;
}

std::string Ms(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f ms", seconds * 1000);
  return text;
}

std::string Times(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2fx", x);
  return text;
}

void Header(const char *title, const char *library, const char *raw) {
  std::fprintf(out, "\n### %s\n\n| | %s | %s | library / raw |\n|---|---|---|---|\n", title,
               library, raw);
}

}  // namespace end_to_end
