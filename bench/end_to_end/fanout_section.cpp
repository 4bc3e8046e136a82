#include "sections.h"
#include "sim.h"

#include <sys/time.h>

#include <atomic>
#include <cstdlib>

namespace end_to_end {

// ---- window runs over many simulated scales, each answering every line
// after 1 ms.

namespace {

// The same upload as KQ_GetPLU_Window's, from a client with no library: one
// thread per scale, each sends the command and reads until the END line,
// on sockets with the buffer size of the links. What it takes is what the
// simulator and the machine's loopback allow for that many scales; the
// library is measured against it. Seconds, or -1 when a scale's answer did
// not come back whole.
double RawFanOutUpload(const std::vector<std::string> &addresses) {
  std::vector<int> fds;
  for (const std::string &address : addresses) {
    auto port = static_cast<uint16_t>(std::atoi(address.substr(address.rfind(':') + 1).c_str()));
    int fd = ConnectLoopback(port, options.fanOutBuffer);
    if (fd < 0) break;
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    timeval limit{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    fds.push_back(fd);
  }
  std::atomic<int> whole{0};
  auto t0 = Clock::now();
  if (fds.size() == addresses.size()) {
    std::vector<std::thread> threads;
    for (int fd : fds) {
      threads.emplace_back([fd, &whole] {
        if (!SendAll(fd, "UPL\tPLU\t0\t\r\n")) return;
        std::string held;
        char buffer[16384];
        int lines = 0;
        for (;;) {
          ssize_t n = recv(fd, buffer, sizeof buffer, 0);
          if (n <= 0) return;
          held.append(buffer, static_cast<std::size_t>(n));
          std::size_t at = 0, lf;
          while ((lf = held.find('\n', at)) != std::string::npos) {
            if (held.compare(at, 4, "END\t") == 0) {
              if (lines == 200) ++whole;
              SendAll(fd, "UPL\tEND\t\r\n");
              return;
            }
            ++lines;
            at = lf + 1;
          }
          held.erase(0, at);
        }
      });
    }
    for (auto &th : threads) th.join();
  }
  double seconds = Seconds(t0, Clock::now());
  for (int fd : fds) close(fd);
  return whole == static_cast<int>(addresses.size()) ? seconds : -1;
}

}  // namespace

void FanOutSection() {
  Unpin();
  Header("Window runs over many scales (vantrel-sim --delay-ms 1, 200 PLU records per scale)",
         "upload (KQ_GetPLU_Window)", "push (KQ_SetPLU_Window)");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  double single = 0;
  double rawSingle = 0;
  std::vector<int> counts = options.quick ? std::vector<int>{1, 8} : std::vector<int>{1, 256, 1000};
  if (!options.scales.empty()) counts = options.scales;
  for (int count : counts) {
    Sim sim({"--count", std::to_string(count), "--delay-ms", "1"});
    if (static_cast<int>(sim.Addresses().size()) != count) {
      std::fprintf(out, "| %d scales | simulator did not start | | |\n", count);
      continue;
    }
    KQ_ResetDevice();
    std::vector<KQ_Link *> links(static_cast<std::size_t>(count));
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 16; ++t) {
      threads.emplace_back([&, t] {
        for (std::size_t i = t; i < links.size(); i += 16) {
          links[i] =
              KQ_Connect(sim.Addresses()[i].c_str(), 5000, 10000, 0, options.fanOutBuffer, 0);
        }
      });
    }
    for (auto &th : threads) th.join();
    int connected = 0;
    for (KQ_Link *l : links) {
      if (l) ++connected;
      KQ_AddDevice(l);
    }
    StagePlu(200);
    std::vector<double> push, pushCpu, upload;
    for (int r = 0; r < 3; ++r) {
      double c0 = CpuSeconds();
      auto t0 = Clock::now();
      KQ_SetPLU_Window(nullptr, 1);
      push.push_back(Seconds(t0, Clock::now()));
      pushCpu.push_back(CpuSeconds() - c0);
      t0 = Clock::now();
      KQ_GetPLU_Window(0, nullptr, 1);
      upload.push_back(Seconds(t0, Clock::now()));
    }
    KQ_FreeDevice();
    // The simulator still holds the records the pushes left.
    std::vector<double> raw;
    bool rawWhole = true;
    for (int r = 0; r < 3 && rawWhole; ++r) {
      double seconds = RawFanOutUpload(sim.Addresses());
      rawWhole = seconds >= 0;
      raw.push_back(seconds);
    }
    if (count == 1) {
      single = Median(upload);
      rawSingle = rawWhole ? Median(raw) : 0;
    }
    char what[96];
    std::snprintf(what, sizeof what, "%d scales (%d connected)", count, connected);
    char pushText[96];
    std::snprintf(pushText, sizeof pushText, "%.1f ms, CPU %.2f ms per scale", Median(push) * 1000,
                  Median(pushCpu) * 1000 / count);
    std::string ratio;
    if (single > 0) ratio = "upload " + Times(Median(upload) / single) + " of one scale";
    if (rawWhole) ratio += "; " + Times(Median(upload) / Median(raw)) + " the raw client";
    Row(what, Ms(Median(upload)), pushText, ratio);
    std::snprintf(what, sizeof what, "%d scales, raw client (a thread per scale)", count);
    Row(what, rawWhole ? Ms(Median(raw)) : "answer not whole", "",
        rawWhole && rawSingle > 0 ? Times(Median(raw) / rawSingle) + " of one scale" : "");
  }
}

}  // namespace end_to_end
