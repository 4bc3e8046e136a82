#include "sections.h"

namespace end_to_end {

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
    std::snprintf(what, sizeof what, "allowance %d, %llu bytes", allowance,
                  static_cast<unsigned long long>(data));
    char share[32];
    std::snprintf(share, sizeof share, "%.0f%% of the ceiling", ceiling / elapsed * 100);
    Row(what, Ms(elapsed), Ms(ceiling), share);
  }
  peer.SetAllowance(-1);
}

}  // namespace end_to_end
