// Window runs over many simulated scales, headless. Each scale waits 1 ms
// before every line it answers, as real scales are slow to answer; scales
// are served in parallel, so the wall time of a run should stay close to
// that of the slowest single scale whatever their number.
//
//   build/bench_window_upload --benchmark_filter=Upload
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim_process.h"
#include "vantrel/vantrel.h"

namespace {

using vantrel::test::SimProcess;

void StagePlu(int count) {
  KQ_SetFirstPLU();
  for (int i = 0; i < count; ++i) {
    PluRecord r;
    KQ_InitPLU(&r);
    r.Number = i + 1;
    r.Price = 0.5 * (i + 1);
    std::snprintf(r.Name, sizeof r.Name, "Item %d", i + 1);
    KQ_SetNextPLU(&r);
  }
}

// N scales, connected and in the device list.
class Scales {
 public:
  explicit Scales(int count)
      : sim_(std::make_unique<SimProcess>(
            std::vector<std::string>{"--count", std::to_string(count), "--delay-ms", "1"})) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    KQ_ResetDevice();
    std::vector<KQ_Link *> links(static_cast<std::size_t>(count), nullptr);
    std::vector<std::thread> threads;
    const std::size_t parallel = 16;
    for (std::size_t t = 0; t < parallel; ++t) {
      threads.emplace_back([&, t] {
        for (std::size_t i = t; i < links.size(); i += parallel) {
          links[i] = KQ_Connect(sim_->Address(i).c_str(), 5000, 10000, 0, 1024, 0);
        }
      });
    }
    for (auto &th : threads) th.join();
    for (KQ_Link *l : links) KQ_AddDevice(l);
  }
  ~Scales() { KQ_FreeDevice(); }
  int Connected() const { return KQ_DeviceCount(); }

 private:
  std::unique_ptr<SimProcess> sim_;
};

void UploadPlu(benchmark::State &state) {
  const int count = static_cast<int>(state.range(0));
  Scales scales(count);
  StagePlu(200);
  KQ_SetPLU_Window(nullptr, 1);  // every scale now holds the 200 records
  for (auto _ : state) {
    benchmark::DoNotOptimize(KQ_GetPLU_Window(0, nullptr, 1));
  }
  state.counters["scales"] = scales.Connected();
  state.counters["records_per_scale"] = 200;
}

void PushPlu(benchmark::State &state) {
  const int count = static_cast<int>(state.range(0));
  Scales scales(count);
  StagePlu(1000);
  for (auto _ : state) {
    benchmark::DoNotOptimize(KQ_SetPLU_Window(nullptr, 1));
  }
  state.counters["scales"] = scales.Connected();
  state.counters["records_per_scale"] = 1000;
}

BENCHMARK(UploadPlu)->Arg(1)->Arg(16)->Arg(64)->Arg(256)->Iterations(5)->UseRealTime()->Unit(
    benchmark::kMillisecond);
BENCHMARK(PushPlu)->Arg(1)->Arg(16)->Arg(64)->Arg(256)->Iterations(5)->UseRealTime()->Unit(
    benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
