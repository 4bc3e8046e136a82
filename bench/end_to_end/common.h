// What every section of the end-to-end benchmark shares: its options, the
// table it writes, the pinning to cores, the records it sends, and plain
// sockets on loopback for the raw pumps the library is measured against.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "vantrel/vantrel.h"

namespace end_to_end {

using Clock = std::chrono::steady_clock;

// The table; the process's standard output is sent to /dev/null, since the
// flow-controlled mode prints its diagnostic trace there.
extern FILE *out;

double Seconds(Clock::time_point a, Clock::time_point b);

struct Options {
  int records = 100000;
  int hostCore = -1;
  int peerCore = -1;
  bool quick = false;
  std::string sim = VANTREL_SIM_PATH;
  std::vector<std::string> skip;
  std::vector<int> scales;  // the fan-out section's scale counts, when given
  std::vector<int> bufferSizes = {1024, 65536};
  int fanOutBuffer = 1024;  // bufferSize of every link in the fan-out section
  bool Runs(const std::string &section) const {
    return std::find(skip.begin(), skip.end(), section) == skip.end();
  }
};
extern Options options;

void PinTo(int core);
// The cores the benchmark was started on (taskset), taken in main.
extern cpu_set_t startCores;
// Lets the host's threads use every core the benchmark was given again
// (window runs start one thread per scale), and no other.
void Unpin();
double CpuSeconds();
double Median(std::vector<double> v);

// A typical PLU record: every field set, 24-byte texts (the codec
// benchmark's "typical" record, numbered).
PluRecord TypicalPlu(int i);
void StagePlu(int count);

void SetBuffers(int fd, int size);
int ConnectLoopback(uint16_t port, int bufferSize);
bool SendAll(int fd, std::string_view bytes);

// The lines of a download as the peer received them: opening line, record
// lines, end line.
std::vector<std::string_view> Lines(std::string_view wire);

void Row(const char *what, const std::string &library, const std::string &raw,
         const std::string &ratio);
std::string Rate(double lines, double seconds);
std::string Ms(double seconds);
std::string Times(double x);
void Header(const char *title, const char *library, const char *raw);

}  // namespace end_to_end
