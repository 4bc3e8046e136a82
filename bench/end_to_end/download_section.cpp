#include "sections.h"

namespace end_to_end {

// ---- downloads to a minimal sink, against a raw pump over a socket with
// the same buffer sizes.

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

std::string UploadAnswer(const Wire &wire) {
  std::string answer;
  for (std::size_t i = 1; i + 1 < wire.lines.size(); ++i) answer.append(wire.lines[i]);
  answer.append("END\tPLU\t\r\n");
  return answer;
}

void TransferHeader(const char *transfer, int bufferSize, const char *raw) {
  char title[96];
  std::snprintf(title, sizeof title, "%s of %d PLU records, bufferSize %d", transfer,
                options.records, bufferSize);
  Header(title, "library", raw);
}

namespace {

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

}  // namespace

void DownloadSection(Peer &peer, const Wire &wire) {
  const double lines = static_cast<double>(wire.lines.size() - 2);
  const int reps = options.quick ? 1 : 5;
  for (int bufferSize : options.bufferSizes) {
    TransferHeader("Download", bufferSize, "raw pump");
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
    Row("first download vs one send() per line", Rate(lines, Median(first)), Rate(lines, pump),
        Times(Median(first) / pump));
    Row("repeated download vs one send() per line", Rate(lines, Median(second)), Rate(lines, pump),
        Times(Median(second) / pump));
    if (!bulk.empty()) {
      Row("first download vs one bulk send", Rate(lines, Median(first)), Rate(lines, Median(bulk)),
          Times(Median(first) / Median(bulk)));
    }
  }
}

}  // namespace end_to_end
