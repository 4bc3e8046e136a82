#include "sections.h"

namespace end_to_end {

// ---- upload from a peer that answers in bulk, against a raw receive of the
// same bytes; and the walk of the records.
void UploadSection(Peer &peer, const Wire &wire) {
  const std::string answer = UploadAnswer(wire);
  peer.SetBulkAnswer(answer);
  const double lines = static_cast<double>(wire.lines.size() - 2);
  const int reps = options.quick ? 1 : 5;
  for (int bufferSize : options.bufferSizes) {
    TransferHeader("Upload", bufferSize, "raw receive");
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
    Row("KQ_GetPLU on a new link", Rate(lines, Median(lib)), Rate(lines, Median(raw)),
        Times(Median(lib) / Median(raw)));
    // The first upload of the run is the one whose list memory is new to
    // the process; the later ones may get back pages the last link freed.
    Row("KQ_GetPLU on the run's first new link", Rate(lines, lib.front()), Rate(lines, raw.front()),
        Times(lib.front() / raw.front()));
    Row("KQ_GetPLU repeated on the link", Rate(lines, Median(again)), Rate(lines, Median(raw)),
        Times(Median(again) / Median(raw)));
    if (bufferSize == 65536) Row("walk (KQ_GetFirstPLU, KQ_GetNextPLU)", Ms(Median(walk)), "", "");
  }
  peer.SetBulkAnswer({});
}

}  // namespace end_to_end
