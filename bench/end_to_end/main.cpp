// Whole transfers through the public interface, each measured in the same
// run as a raw pump that moves the same bytes over the same kind of socket,
// so that the table shows what the library costs on top of the transport.
//
//   build/bench_end_to_end [--records N] [--host-core C --peer-core C]
//                          [--sim PATH] [--quick] [--skip SECTION...]
//                          [--scales N,N...]
//                          [--buffer BYTES] [--fanout-buffer BYTES]
//
// Sections: memory, download, nagle, flow, upload, sim, fanout, each in a
// file of its own (*_section.cpp, declared in sections.h). The binary
// uses only the exported functions, so the same build can be run against
// an older libvantrel.so (LD_LIBRARY_PATH) for a before-and-after table.
// The peers listen on 127.0.0.1 only.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sections.h"

using namespace end_to_end;

namespace {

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
    } else if (a == "--buffer") options.bufferSizes = {std::atoi(next().c_str())};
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
    std::fprintf(out, "\n(%zu lines, %zu bytes per download, %.0f bytes per record line)\n",
                 wire.lines.size(), wire.bytes.size(),
                 static_cast<double>(wire.bytes.size()) / static_cast<double>(wire.lines.size()));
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
