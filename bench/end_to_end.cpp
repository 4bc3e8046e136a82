// Whole transfers through the public interface, each measured in the same
// run as a raw pump that moves the same bytes over the same kind of socket,
// so that the table shows what the library costs on top of the transport.
//
//   build/bench_end_to_end [--records N] [--host-core C --peer-core C]
//                          [--sim PATH] [--quick] [--skip SECTION...]
//                          [--scales N,N...]
//                          [--buffer BYTES] [--fanout-buffer BYTES]
//
// Sections: memory, download, nagle, flow, upload, sim, fanout. The binary
// uses only the exported functions, so the same build can be run against
// an older libvantrel.so (LD_LIBRARY_PATH) for a before-and-after table.
// The peers listen on 127.0.0.1 only.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "vantrel/vantrel.h"

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// The table; the process's standard output is sent to /dev/null, since the
// flow-controlled mode prints its diagnostic trace there.
FILE *out = stdout;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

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
} options;

void PinTo(int core) {
  if (core < 0) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(core, &set);
  pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

// The cores the benchmark was started on (taskset), taken in main.
cpu_set_t startCores;

// Lets the host's threads use every core the benchmark was given again
// (window runs start one thread per scale), and no other.
void Unpin() { pthread_setaffinity_np(pthread_self(), sizeof startCores, &startCores); }

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A typical PLU record: every field set, 24-byte texts (the codec
// benchmark's "typical" record, numbered).
PluRecord TypicalPlu(int i) {
  PluRecord r;
  std::memset(&r, 0, sizeof r);
  r.Number = i + 1;
  r.ItemCode = 2000000 + i;
  std::snprintf(r.Index, sizeof r.Index, "IX%021d", i);
  r.Unit = 3;
  r.Price = 12.99;
  r.Cost = 7.45;
  r.Tare = 0.015;
  r.B1_Print = 1;
  r.B1_Bar = 13;
  r.B1_BarFlag = 2;
  r.B2_Print = 1;
  r.B2_Bar = 8;
  r.B2_BarFlag = 21;
  r.Class = 9;
  for (char *t : {r.Name, r.Text1, r.Text2, r.Text3, r.Text4, r.Text5, r.Text6, r.Text7}) {
    std::snprintf(t, 25, "Text of item %011d", i);
  }
  r.PS_SaleDate = 3;
  r.PS_SaleTime = 1200;
  r.PS_PackDate = 1;
  r.PS_PackTime = 800;
  r.PS_ShelfDate = 7;
  r.PC_SaleDate = 2;
  r.PC_SaleTime = 30;
  r.PC_PackDate = 1;
  r.PC_PackTime = 15;
  r.PC_ShelfDate = 5;
  r.DF_LowerSort = 1;
  r.DF_UpperSort = 2;
  r.DF_LowerNumber = 1.5;
  r.DF_UpperNumber = 250.75;
  double v = 0.25;
  for (double *d : {&r.DA1_LowerLimit, &r.DA1_UpperLimit, &r.DA1_Number, &r.DA2_LowerLimit,
                    &r.DA2_UpperLimit, &r.DA2_Number, &r.DA3_LowerLimit, &r.DA3_UpperLimit,
                    &r.DA3_Number, &r.DA4_LowerLimit, &r.DA4_UpperLimit, &r.DA4_Number}) {
    *d = (v += 1.125);
  }
  r.DA1_Sort = 1;
  r.DA1_Day = 3;
  r.DA2_Sort = 2;
  r.DA2_Day = 5;
  r.DA3_Sort = 3;
  r.DA3_Day = 7;
  r.DA4_Sort = 4;
  r.DA4_Day = 9;
  r.TaxType = 1;
  r.TaxRate = 16;
  r.SspValue1 = 100;
  r.SspValue2 = 200;
  r.SspValue3 = 300;
  r.SspValue4 = 400;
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
    ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The scale's side for the point-to-point figures: reads and drops what it
// is sent, counting the bytes; answers every upload request, with the bulk
// answer for the PLU table when one is set and an END line otherwise; and,
// for the flow-controlled mode, grants the configured allowance to every
// request. Optionally keeps the bytes, to learn what a download looks like.
class Peer {
 public:
  explicit Peer(int core) : core_(core) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof a);
    listen(listener_, 64);
    socklen_t len = sizeof a;
    getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &len);
    port_ = ntohs(a.sin_port);
    accepter_ = std::thread([this] { Accept(); });
  }
  ~Peer() {
    stop_ = true;
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    accepter_.join();
    for (auto &t : connections_) t.join();
  }

  uint16_t Port() const { return port_; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  uint64_t Received() const { return received_.load(); }
  // Waits until at least total bytes have come in; false after 60 s.
  bool WaitFor(uint64_t total) const {
    auto deadline = Clock::now() + std::chrono::seconds(60);
    while (received_.load() < total) {
      if (Clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  }
  void Capture(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    capturing_ = on;
    captured_.clear();
  }
  std::string Captured() {
    std::lock_guard<std::mutex> lock(mutex_);
    return captured_;
  }
  void SetBulkAnswer(std::string answer) { bulk_ = std::move(answer); }
  uint64_t Grants() const { return grants_.load(); }
  // Waits until data bytes and the two bytes of every allowance request
  // granted since grantsBefore have come in after start.
  bool WaitForData(uint64_t start, uint64_t data, uint64_t grantsBefore) const {
    auto deadline = Clock::now() + std::chrono::seconds(120);
    while (received_.load() < start + data + 2 * (grants_.load() - grantsBefore)) {
      if (Clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  }
  void SetAllowance(int allowance) { allowance_ = allowance; }

 private:
  void Accept() {
    PinTo(core_);
    for (;;) {
      int fd = accept(listener_, nullptr, nullptr);
      if (fd < 0) return;
      if (stop_) {
        close(fd);
        return;
      }
      connections_.emplace_back([this, fd] { Serve(fd); });
    }
  }

  std::string AllowanceReply() const {
    std::string digits = std::to_string(allowance_.load());
    return std::string("\x1b") + static_cast<char>('0' + digits.size()) + "S" + digits;
  }

  // The host waits for the answer to each of its requests, so a request is
  // always the last thing received when it is complete: only the stream's
  // last bytes are looked at, and a download costs no scan.
  void Serve(int fd) {
    PinTo(core_);
    std::vector<char> buffer(256 << 10);
    std::string last;  // the stream's last bytes
    for (;;) {
      ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
      if (n <= 0) break;
      std::string_view got(buffer.data(), static_cast<std::size_t>(n));
      if (capturing_) {
        std::lock_guard<std::mutex> lock(mutex_);
        captured_.append(got);
      }
      last.append(got.substr(got.size() > 64 ? got.size() - 64 : 0));
      if (last.size() > 64) last.erase(0, last.size() - 64);
      if (Answer(fd, last)) last.clear();
      received_ += static_cast<uint64_t>(n);
    }
    close(fd);
  }

  // Answers the request the bytes end with, if any.
  bool Answer(int fd, std::string_view tail) {
    if (tail.ends_with("\x1bR")) {
      SendAll(fd, AllowanceReply());
      ++grants_;
      return true;
    }
    if (!tail.ends_with("\r\n")) return false;
    std::size_t start = tail.rfind("\r\n", tail.size() - 3);
    std::string_view line = tail.substr(start == std::string_view::npos ? 0 : start + 2);
    if (!line.starts_with("UPL\t")) return false;
    std::size_t codeEnd = line.find('\t', 4);
    if (codeEnd == std::string_view::npos) return false;
    std::string_view code = line.substr(4, codeEnd - 4);
    if (code == "END") return false;
    if (code == "PLU" && !bulk_.empty()) {
      SendAll(fd, bulk_);
    } else {
      SendAll(fd, "END\t" + std::string(code) + "\t\r\n");
    }
    return true;
  }

  int core_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread accepter_;
  std::vector<std::thread> connections_;
  std::atomic<uint64_t> received_{0};
  std::mutex mutex_;
  std::atomic<bool> capturing_{false};
  std::string captured_;
  std::string bulk_;
  std::atomic<int> allowance_{-1};
  std::atomic<uint64_t> grants_{0};
};

// The link's information upload ends with an acknowledgement the peer may
// not have counted yet when KQ_Connect returns; the figures start after it.
KQ_Link *Connect(const Peer &peer, int bufferSize) {
  KQ_Link *link = KQ_Connect(peer.Address().c_str(), 3000, 10000, 0, bufferSize, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return link;
}

// The lines of a download as the peer received them: opening line, record
// lines, end line.
std::vector<std::string_view> Lines(std::string_view wire) {
  std::vector<std::string_view> lines;
  while (!wire.empty()) {
    std::size_t end = wire.find("\r\n");
    std::size_t size = end == std::string_view::npos ? wire.size() : end + 2;
    lines.push_back(wire.substr(0, size));
    wire.remove_prefix(size);
  }
  return lines;
}

void Row(const char *what, const std::string &library, const std::string &raw, const std::string &ratio) {
  std::fprintf(out, "| %s | %s | %s | %s |\n", what, library.c_str(), raw.c_str(), ratio.c_str());
}

std::string Rate(double lines, double seconds) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0fk lines/s (%.1f ms)", lines / seconds / 1000, seconds * 1000);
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
  std::fprintf(out, "\n### %s\n\n| | %s | %s | library / raw |\n|---|---|---|---|\n", title, library, raw);
}

// ---- memory: peak of a staging list, measured in a child process so that
// nothing the run did before counts.
void MemorySection() {
  Header("Staged records: peak memory", "peak / records' size", "records' size");
  const int counts[] = {options.quick ? 10000 : 100000, options.quick ? 20000 : 1000000};
  for (int count : counts) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      PluRecord r = TypicalPlu(0);
      KQ_SetFirstPLU();
      rusage before{};
      getrusage(RUSAGE_SELF, &before);
      for (int i = 0; i < count; ++i) KQ_SetNextPLU(&r);
      rusage after{};
      getrusage(RUSAGE_SELF, &after);
      double ratio = static_cast<double>(after.ru_maxrss - before.ru_maxrss) * 1024.0 /
                     (static_cast<double>(count) * sizeof(PluRecord));
      ssize_t ignored = write(fds[1], &ratio, sizeof ratio);
      (void)ignored;
      _exit(0);
    }
    close(fds[1]);
    double ratio = 0;
    ssize_t got = read(fds[0], &ratio, sizeof ratio);
    close(fds[0]);
    waitpid(child, nullptr, 0);
    if (got != sizeof ratio) continue;
    char what[64], size[64];
    std::snprintf(what, sizeof what, "%d PLU records", count);
    std::snprintf(size, sizeof size, "%.0f MB", count * sizeof(PluRecord) / 1e6);
    Row(what, Times(ratio), size, "");
  }
}

// ---- downloads to a minimal sink, against a raw pump over a socket with
// the same buffer sizes.
struct Wire {
  std::string bytes;
  std::vector<std::string_view> lines;
};

Wire CaptureDownload(Peer &peer) {
  Wire w;
  KQ_Link *link = Connect(peer, 65536);
  peer.Capture(true);
  uint64_t start = peer.Received();
  KQ_SetPLU(link);
  KQ_Close(link);
  // The closing clock read follows the download; cut the capture after END.
  peer.WaitFor(start + 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  w.bytes = peer.Captured();
  peer.Capture(false);
  std::size_t end = w.bytes.find("END\tPLU\t\r\n");
  if (end != std::string::npos) w.bytes.resize(end + 10);
  std::size_t begin = w.bytes.find("DWL\tPLU\t\r\n");
  if (begin != std::string::npos) w.bytes.erase(0, begin);
  w.lines = Lines(w.bytes);
  return w;
}

double RawPump(Peer &peer, const Wire &wire, int bufferSize, bool perLine) {
  int fd = ConnectLoopback(peer.Port(), bufferSize);
  uint64_t start = peer.Received();
  auto t0 = Clock::now();
  if (perLine) {
    for (std::string_view line : wire.lines) SendAll(fd, line);
  } else {
    SendAll(fd, wire.bytes);
  }
  peer.WaitFor(start + wire.bytes.size());
  auto t1 = Clock::now();
  close(fd);
  return Seconds(t0, t1);
}

void DownloadSection(Peer &peer, const Wire &wire) {
  const double lines = static_cast<double>(wire.lines.size() - 2);
  const int reps = options.quick ? 1 : 5;
  for (int bufferSize : options.bufferSizes) {
    char title[96];
    std::snprintf(title, sizeof title, "Download of %d PLU records, bufferSize %d", options.records, bufferSize);
    Header(title, "library", "raw pump");
    std::vector<double> first, second, perLine, bulk;
    for (int r = 0; r < reps; ++r) {
      perLine.push_back(RawPump(peer, wire, bufferSize, true));
      // One send of everything through a socket buffer of a few KB takes
      // seconds (the sender is woken for each small free space); the row is
      // left out there.
      if (bufferSize >= 4096) bulk.push_back(RawPump(peer, wire, bufferSize, false));
      KQ_Link *link = Connect(peer, bufferSize);
      for (auto *into : {&first, &second}) {
        uint64_t start = peer.Received();
        auto t0 = Clock::now();
        KQ_SetPLU(link);
        peer.WaitFor(start + wire.bytes.size());
        into->push_back(Seconds(t0, Clock::now()));
      }
      KQ_Close(link);
    }
    const double pump = Median(perLine);
    Row("first download vs one send() per line", Rate(lines, Median(first)), Rate(lines, pump), Times(Median(first) / pump));
    Row("repeated download vs one send() per line", Rate(lines, Median(second)), Rate(lines, pump), Times(Median(second) / pump));
    if (!bulk.empty()) {
      Row("first download vs one bulk send", Rate(lines, Median(first)), Rate(lines, Median(bulk)), Times(Median(first) / Median(bulk)));
    }
  }
}

// ---- small sends: how long the last bytes of a download take to arrive
// after the call returned, and a window push to one scale.
void NagleSection(Peer &peer) {
  Header("Small downloads (200 PLU records, bufferSize 65536)", "library", "raw pump");
  StagePlu(200);
  KQ_Link *link = Connect(peer, 65536);
  // What the download sends, learned from the first one.
  uint64_t start = peer.Received();
  KQ_SetPLU(link);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const uint64_t size = peer.Received() - start;
  std::vector<double> call, tail;
  for (int r = 0; r < 10; ++r) {
    start = peer.Received();
    auto t0 = Clock::now();
    KQ_SetPLU(link);
    auto t1 = Clock::now();
    peer.WaitFor(start + size);
    auto t2 = Clock::now();
    call.push_back(Seconds(t0, t1));
    tail.push_back(Seconds(t1, t2));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  Row("KQ_SetPLU call", Ms(Median(call)), "", "");
  Row("last byte arrives after the call returned", Ms(Median(tail)), "", "");
  KQ_Close(link);

  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  KQ_ResetDevice();
  link = Connect(peer, 65536);
  KQ_AddDevice(link);
  // A window run adds the information upload of its opening.
  start = peer.Received();
  KQ_SetPLU_Window(nullptr, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const uint64_t windowSize = peer.Received() - start;
  std::vector<double> push;
  for (int r = 0; r < 10; ++r) {
    start = peer.Received();
    auto t0 = Clock::now();
    KQ_SetPLU_Window(nullptr, 1);
    peer.WaitFor(start + windowSize);
    push.push_back(Seconds(t0, Clock::now()));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  Row("window push to one scale, until the scale has every byte", Ms(Median(push)), "", "");
  KQ_FreeDevice();
}

// ---- the flow-controlled mode against its pacing ceiling: 1000 bytes per
// 100 ms.
void FlowSection(Peer &peer, const Wire &wire) {
  Header("Flow-controlled mode (about 10 kB per allowance)", "time", "pacing ceiling");
  const int records = options.quick ? 3 : 22;
  StagePlu(records);
  // The same records as the first lines of the captured download.
  uint64_t data = wire.lines.front().size() + wire.lines.back().size();
  for (int i = 1; i <= records; ++i) data += wire.lines[static_cast<std::size_t>(i)].size();
  for (int allowance : {100, 300, 1000, 4096, -1}) {
    peer.SetAllowance(allowance);
    KQ_Link *link = Connect(peer, 1024);
    KQ_SetConnectType(link, 1);
    uint64_t start = peer.Received();
    uint64_t grants = peer.Grants();
    auto t0 = Clock::now();
    KQ_SetPLU(link);
    peer.WaitForData(start, data, grants);
    double elapsed = Seconds(t0, Clock::now());
    KQ_Close(link);
    // The mode pauses 100 ms after every full 1000 bytes.
    double ceiling = static_cast<double>(data / 1000) * 0.1;
    char what[64];
    std::snprintf(what, sizeof what, "allowance %d, %llu bytes", allowance, static_cast<unsigned long long>(data));
    char share[32];
    std::snprintf(share, sizeof share, "%.0f%% of the ceiling", ceiling / elapsed * 100);
    Row(what, Ms(elapsed), Ms(ceiling), share);
  }
  peer.SetAllowance(-1);
}

// ---- upload from a peer that answers in bulk, against a raw receive of the
// same bytes; and the walk of the records.
void UploadSection(Peer &peer, const Wire &wire) {
  std::string answer;
  for (std::size_t i = 1; i + 1 < wire.lines.size(); ++i) answer.append(wire.lines[i]);
  answer.append("END\tPLU\t\r\n");
  peer.SetBulkAnswer(answer);
  const double lines = static_cast<double>(wire.lines.size() - 2);
  const int reps = options.quick ? 1 : 5;
  for (int bufferSize : options.bufferSizes) {
    char title[96];
    std::snprintf(title, sizeof title, "Upload of %d PLU records, bufferSize %d", options.records, bufferSize);
    Header(title, "library", "raw receive");
    std::vector<double> lib, again, raw, walk;
    for (int r = 0; r < reps; ++r) {
      int fd = ConnectLoopback(peer.Port(), bufferSize);
      auto t0 = Clock::now();
      SendAll(fd, "UPL\tPLU\t4294967295\t\r\n");
      std::vector<char> buffer(static_cast<std::size_t>(bufferSize));
      std::size_t got = 0;
      while (got < answer.size()) {
        ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
      }
      raw.push_back(Seconds(t0, Clock::now()));
      close(fd);

      KQ_Link *link = Connect(peer, bufferSize);
      t0 = Clock::now();
      int ok = KQ_GetPLU(link, -1);
      lib.push_back(Seconds(t0, Clock::now()));
      if (!ok) std::fprintf(out, "(KQ_GetPLU failed, error %d)\n", KQ_GetLastError());
      t0 = Clock::now();
      KQ_GetPLU(link, -1);
      again.push_back(Seconds(t0, Clock::now()));
      PluRecord rec;
      t0 = Clock::now();
      int n = KQ_GetFirstPLU(link);
      while (KQ_GetNextPLU(link, &rec)) {
      }
      walk.push_back(Seconds(t0, Clock::now()));
      if (n != static_cast<int>(lines)) std::fprintf(out, "(upload gave %d records)\n", n);
      KQ_Close(link);
    }
    Row("KQ_GetPLU on a new link", Rate(lines, Median(lib)), Rate(lines, Median(raw)), Times(Median(lib) / Median(raw)));
    // The first upload of the run is the one whose list memory is new to
    // the process; the later ones may get back pages the last link freed.
    Row("KQ_GetPLU on the run's first new link", Rate(lines, lib.front()), Rate(lines, raw.front()),
        Times(lib.front() / raw.front()));
    Row("KQ_GetPLU repeated on the link", Rate(lines, Median(again)), Rate(lines, Median(raw)), Times(Median(again) / Median(raw)));
    if (bufferSize == 65536) Row("walk (KQ_GetFirstPLU, KQ_GetNextPLU)", Ms(Median(walk)), "", "");
  }
  peer.SetBulkAnswer({});
}

// ---- the simulator: started as a child, stopped by its process id.
class Sim {
 public:
  explicit Sim(std::vector<std::string> extra) {
    std::vector<std::string> args = {options.sim, "--listen", "127.0.0.1:0"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    out_ = fds[0];
    std::string pending;
    auto deadline = Clock::now() + std::chrono::seconds(30);
    while (pid_ > 0 && Clock::now() < deadline) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) break;
      pending.append(buf, static_cast<std::size_t>(n));
      std::size_t lf;
      while ((lf = pending.find('\n')) != std::string::npos) {
        std::string line = pending.substr(0, lf);
        pending.erase(0, lf + 1);
        if (line == "ready") return;
        if (line.rfind("listening on ", 0) == 0) addresses_.push_back(line.substr(13));
      }
    }
  }
  ~Sim() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      for (int i = 0; i < 500 && waitpid(pid_, &status, WNOHANG) == 0; ++i) {
        char buf[4096];
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, 10) > 0 && read(out_, buf, sizeof buf) <= 0) {
        }
      }
      if (waitpid(pid_, &status, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
      }
    }
    if (out_ >= 0) close(out_);
  }
  const std::vector<std::string> &Addresses() const { return addresses_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::vector<std::string> addresses_;
};

// Reads until the stream ends with marker; false on an error, the end of
// the stream or 60 s without a byte.
bool ReadUntil(int fd, std::string_view marker) {
  timeval wait{60, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  std::vector<char> buffer(1 << 20);
  std::string tail;
  for (;;) {
    ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
    if (n <= 0) return false;
    tail.append(buffer.data(), static_cast<std::size_t>(n));
    if (tail.size() > marker.size()) tail.erase(0, tail.size() - marker.size());
    if (tail == marker) return true;
  }
}

// The simulator against the same transfers with the minimal peer, and the
// simulator alone against raw pumps: when the library moves lines to and
// from vantrel-sim about as fast as to and from the peer, benchmarks
// through the simulator measure the library.
void SimSection(Peer &peer, const Wire &wire) {
  std::fprintf(out, "\n### Through the simulator (one scale, bufferSize 65536)\n\n"
                    "| | with vantrel-sim | with the minimal peer | sim / peer |\n|---|---|---|---|\n");
  // The simulator takes the peer's core, as the in-process peer does (a
  // child inherits the cores of the thread that starts it).
  if (options.peerCore >= 0) {
    PinTo(options.peerCore);
  } else {
    Unpin();
  }
  Sim sim({});
  PinTo(options.hostCore);
  if (sim.Addresses().empty()) return;
  const std::string &address = sim.Addresses()[0];
  const uint16_t port = static_cast<uint16_t>(std::atoi(address.substr(address.rfind(':') + 1).c_str()));
  const double lines = static_cast<double>(wire.lines.size() - 2);
  std::string answer;
  for (std::size_t i = 1; i + 1 < wire.lines.size(); ++i) answer.append(wire.lines[i]);
  answer.append("END\tPLU\t\r\n");
  peer.SetBulkAnswer(answer);
  StagePlu(options.records);  // the records of the captured download
  const int reps = options.quick ? 1 : 3;
  std::vector<double> libDown, peerDown, libUp, peerUp, rawDown, rawUp;
  int n = 0;
  for (int r = 0; r < reps; ++r) {
    KQ_Link *link = KQ_Connect(address.c_str(), 3000, 30000, 0, 65536, 0);
    TimeRecord clock;
    auto t0 = Clock::now();
    KQ_SetPLU(link);
    KQ_GetTime(link, &clock);  // answered once the simulator has taken every line
    libDown.push_back(Seconds(t0, Clock::now()));
    KQ_GetPLU(link, -1);  // the first upload also pays for the list's new memory
    t0 = Clock::now();
    KQ_GetPLU(link, -1);
    libUp.push_back(Seconds(t0, Clock::now()));
    n = KQ_GetFirstPLU(link);
    KQ_Close(link);

    KQ_Link *toPeer = Connect(peer, 65536);
    uint64_t start = peer.Received();
    t0 = Clock::now();
    KQ_SetPLU(toPeer);
    peer.WaitFor(start + wire.bytes.size());
    peerDown.push_back(Seconds(t0, Clock::now()));
    KQ_GetPLU(toPeer, -1);
    t0 = Clock::now();
    KQ_GetPLU(toPeer, -1);
    peerUp.push_back(Seconds(t0, Clock::now()));
    KQ_Close(toPeer);

    // The simulator alone: the whole download in one send, then a clock
    // read that it answers after the last line; and an upload read by a
    // raw receiver.
    int fd = ConnectLoopback(port, 0);
    t0 = Clock::now();
    SendAll(fd, wire.bytes);
    SendAll(fd, "UPL\tTIM\t\r\n");
    bool ok = ReadUntil(fd, "END\tTIM\t\r\n");
    rawDown.push_back(Seconds(t0, Clock::now()));
    SendAll(fd, "UPL\tPLU\t4294967295\t\r\n");
    ok = ReadUntil(fd, "END\tPLU\t\r\n") && ok;
    t0 = Clock::now();
    SendAll(fd, "UPL\tPLU\t4294967295\t\r\n");
    ok = ReadUntil(fd, "END\tPLU\t\r\n") && ok;
    rawUp.push_back(Seconds(t0, Clock::now()));
    close(fd);
    if (!ok) std::fprintf(out, "(the simulator did not answer a raw pump)\n");
  }
  peer.SetBulkAnswer({});
  Row("download (KQ_SetPLU), until the simulator has stored it / the peer has read it", Rate(lines, Median(libDown)),
      Rate(lines, Median(peerDown)), Times(Median(libDown) / Median(peerDown)));
  char what[96];
  std::snprintf(what, sizeof what, "repeated upload (KQ_GetPLU, %d records came back)", n);
  Row(what, Rate(lines, Median(libUp)), Rate(lines, Median(peerUp)), Times(Median(libUp) / Median(peerUp)));
  Row("the simulator alone: download in one send() until stored", Rate(lines, Median(rawDown)), "", "");
  Row("the simulator alone: repeated upload to a raw receiver", Rate(lines, Median(rawUp)), "", "");
}

// ---- window runs over many simulated scales, each answering every line
// after 1 ms.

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
          links[i] = KQ_Connect(sim.Addresses()[i].c_str(), 5000, 10000, 0, options.fanOutBuffer, 0);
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

void ParseArguments(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--records") options.records = std::atoi(next().c_str());
    else if (a == "--host-core") options.hostCore = std::atoi(next().c_str());
    else if (a == "--peer-core") options.peerCore = std::atoi(next().c_str());
    else if (a == "--sim") options.sim = next();
    else if (a == "--quick") options.quick = true;
    else if (a == "--skip") options.skip.push_back(next());
    else if (a == "--scales") {
      std::string list = next();
      for (std::size_t at = 0; at < list.size();) {
        std::size_t comma = std::min(list.find(',', at), list.size());
        options.scales.push_back(std::atoi(list.substr(at, comma - at).c_str()));
        at = comma + 1;
      }
    }
    else if (a == "--buffer") options.bufferSizes = {std::atoi(next().c_str())};
    else if (a == "--fanout-buffer") options.fanOutBuffer = std::atoi(next().c_str());
  }
  if (options.quick && options.records == 100000) options.records = 2000;
}

}  // namespace

int main(int argc, char **argv) {
  ParseArguments(argc, argv);
  sched_getaffinity(0, sizeof startCores, &startCores);
  out = fdopen(dup(STDOUT_FILENO), "w");
  setvbuf(out, nullptr, _IOLBF, 0);
  if (!std::freopen("/dev/null", "w", stdout)) return 1;
  // A thousand links and their simulator need more descriptors than the
  // usual soft limit; the hard limit is the host's to give, this process
  // only takes it up for itself (the simulator it starts inherits it).
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  signal(SIGPIPE, SIG_IGN);

  std::fprintf(out, "## End-to-end figures (%d records)\n", options.records);
  if (options.Runs("memory")) MemorySection();
  PinTo(options.hostCore);
  {
    Peer peer(options.peerCore);
    StagePlu(options.records);
    Wire wire = CaptureDownload(peer);
    std::fprintf(out, "\n(%zu lines, %zu bytes per download, %.0f bytes per record line)\n", wire.lines.size(),
                wire.bytes.size(), static_cast<double>(wire.bytes.size()) / static_cast<double>(wire.lines.size()));
    if (options.Runs("download")) DownloadSection(peer, wire);
    if (options.Runs("upload")) UploadSection(peer, wire);
    if (options.Runs("nagle")) NagleSection(peer);
    if (options.Runs("flow")) FlowSection(peer, wire);
    if (options.Runs("sim")) SimSection(peer, wire);
  }
  if (options.Runs("fanout")) FanOutSection();
  KQ_SetFirstPLU();
  return 0;
}
