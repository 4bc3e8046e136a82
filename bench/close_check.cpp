// What the download's check for a scale that has gone costs, next to what
// it guards: one check (done after the END line and before each further
// batch) against sending one batch of whole record lines over loopback TCP.
// Read the two side by side; the check should be a small fraction of one
// batch.
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <thread>

#include "links/tcp_client.h"
#include "platform/socket.h"

namespace {

using namespace vantrel;

// A loopback peer that reads and drops everything until the link goes.
struct Sink {
  platform::Socket listening = platform::Socket::ListenTcp({platform::kLoopback, 0}, 1);
  std::thread reader;
  std::unique_ptr<CTcpClient> link;

  Sink() {
    platform::Endpoint local;
    listening.LocalName(local);
    link = std::make_unique<CTcpClient>(platform::Socket(), 5000, 1 << 16);
    reader = std::thread([this] {
      platform::Socket peer = listening.Accept(5000);
      std::string buffer(1 << 16, '\0');
      while (peer.Receive(buffer.data(), buffer.size()).status ==
             platform::IoResult::Status::Done) {
      }
    });
    link->Connect("127.0.0.1:" + std::to_string(local.port), 5000);
  }
  ~Sink() {
    link.reset();
    reader.join();
  }
};

void BM_SendOneBatch(benchmark::State &state) {
  Sink sink;
  std::string batch;
  while (batch.size() < 64 * 1024) batch += "PLU\t10234\t2001234\tIIII\t3\t1299,2\t745,2\t\r\n";
  for (auto _ : state) benchmark::DoNotOptimize(sink.link->SendLine(batch));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(batch.size()));
}
BENCHMARK(BM_SendOneBatch);

void BM_CheckPeerGone(benchmark::State &state) {
  Sink sink;
  for (auto _ : state) benchmark::DoNotOptimize(sink.link->PeerGone());
}
BENCHMARK(BM_CheckPeerGone);

}  // namespace

BENCHMARK_MAIN();
