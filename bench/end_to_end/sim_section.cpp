#include "sections.h"
#include "sim.h"

#include <cstdlib>

namespace end_to_end {

// The simulator against the same transfers with the minimal peer, and the
// simulator alone against raw pumps: when the library moves lines to and
// from vantrel-sim about as fast as to and from the peer, benchmarks
// through the simulator measure the library.
void SimSection(Peer &peer, const Wire &wire) {
  std::fprintf(out,
               "\n### Through the simulator (one scale, bufferSize 65536)\n\n"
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
  const uint16_t port =
      static_cast<uint16_t>(std::atoi(address.substr(address.rfind(':') + 1).c_str()));
  const double lines = static_cast<double>(wire.lines.size() - 2);
  peer.SetBulkAnswer(UploadAnswer(wire));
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
  Row("download (KQ_SetPLU), until the simulator has stored it / the peer has read it",
      Rate(lines, Median(libDown)), Rate(lines, Median(peerDown)),
      Times(Median(libDown) / Median(peerDown)));
  char what[96];
  std::snprintf(what, sizeof what, "repeated upload (KQ_GetPLU, %d records came back)", n);
  Row(what, Rate(lines, Median(libUp)), Rate(lines, Median(peerUp)),
      Times(Median(libUp) / Median(peerUp)));
  Row("the simulator alone: download in one send() until stored", Rate(lines, Median(rawDown)), "",
      "");
  Row("the simulator alone: repeated upload to a raw receiver", Rate(lines, Median(rawUp)), "", "");
}

}  // namespace end_to_end
