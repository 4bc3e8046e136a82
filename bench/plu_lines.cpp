// Building and parsing PLU record lines: the hot loops when a shop pushes
// or pulls its whole item master. Target: 1,000,000 lines per second each
// way on one core. "Typical" fills every field with shop-like values;
// "FullTexts" fills every text to its width as the worst case. The check
// that lets a download begin must cost under 5% of sending it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "protocol/codec.h"
#include "protocol/record_list.h"
#include "protocol/schema.h"
#include "protocol/staging_list.h"
#include "protocol/transfer.h"
#include "tables/plu.h"
#include "typical_plu.h"

namespace {

using vantrel::PluSchema;

void Fill(PluRecord &r, std::size_t textLength) {
  std::memset(&r, 0, sizeof r);
  SetTypicalPluValues(r);
  r.Number = 10234;
  r.ItemCode = 2001234;
  std::memset(r.Index, 'I', std::min<std::size_t>(textLength, sizeof r.Index - 1));
  char *texts[] = {r.Name, r.Text1, r.Text2, r.Text3, r.Text4, r.Text5, r.Text6, r.Text7};
  for (char *t : texts) std::memset(t, 'a', std::min<std::size_t>(textLength, 255));
}

void BuildLine(benchmark::State &state) {
  PluRecord record;
  Fill(record, static_cast<std::size_t>(state.range(0)));
  std::string line;
  for (auto _ : state) {
    // Clearing instead of constructing a new string lets later passes reuse the buffer, so they
    // time formatting rather than allocation.
    line.clear();
    vantrel::AppendRecordLine(line, PluSchema(), &record);
    benchmark::DoNotOptimize(line.data());
  }
  state.SetItemsProcessed(state.iterations());
  // Every pass builds the same line, so the size left by the last one stands for all.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}

void ParseLine(benchmark::State &state) {
  PluRecord record;
  Fill(record, static_cast<std::size_t>(state.range(0)));
  const std::string line = vantrel::BuildRecordLine(PluSchema(), &record);
  // These views own no text, so line must outlive them unchanged.
  std::vector<std::string_view> fields;
  PluRecord parsed;
  for (auto _ : state) {
    vantrel::SplitFields(line, vantrel::kTab, fields);
    vantrel::ParseRecordLine(PluSchema(), fields, &parsed);
    benchmark::DoNotOptimize(&parsed);
  }
  // Checked once, outside the timed loop, on the last parse. The comparison is bytewise: doubles
  // such as 12.99 must return bit for bit, and parsing must also set the bytes behind each text,
  // since parsed starts uninitialised.
  if (std::memcmp(&parsed, &record, sizeof record) != 0) state.SkipWithError("round trip differs");
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}

// Whether a download may begin: every staged record is checked as it is
// staged, while it is in the caches (StageRecords/1 against the bare copy
// of StageRecords/0, 100,000 records into a fresh list), so the download
// itself only asks the list. CheckRecords is the same check over 100,000
// records already staged, as a download makes it after a custom
// definition changed: read back from memory, it costs far more.
void StageRecords(benchmark::State &state) {
  constexpr int kRecords = 100000;
  PluRecord record;
  Fill(record, 24);
  for (auto _ : state) {
    if (state.range(0) == 0) {
      vantrel::RecordList staging(sizeof record);
      for (int i = 0; i < kRecords; ++i) staging.Append(&record);
      benchmark::DoNotOptimize(staging.Count());
    } else {
      vantrel::StagingList staging(PluSchema());
      for (int i = 0; i < kRecords; ++i) staging.Stage(&record);
      if (!staging.EveryRecordTravels()) state.SkipWithError("a typical record was refused");
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

// The same for one record in the caches, as it is staged.
void CheckRecord(benchmark::State &state) {
  PluRecord record;
  Fill(record, static_cast<std::size_t>(state.range(0)));
  const vantrel::RecordCheck check(PluSchema());
  for (auto _ : state) {
    benchmark::DoNotOptimize(&record);
    bool travels = check.Travels(&record);
    benchmark::DoNotOptimize(travels);
  }
  state.SetItemsProcessed(state.iterations());
}

void CheckRecords(benchmark::State &state) {
  constexpr int kRecords = 100000;
  PluRecord record;
  Fill(record, static_cast<std::size_t>(state.range(0)));
  vantrel::RecordList staging(sizeof record);
  for (int i = 0; i < kRecords; ++i) staging.Append(&record);
  for (auto _ : state) {
    bool travels = vantrel::EveryRecordTravels(PluSchema(), staging);
    benchmark::DoNotOptimize(travels);
    if (!travels) state.SkipWithError("a typical record was refused");
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

}  // namespace

BENCHMARK(BuildLine)->ArgName("textLength")->Arg(24)->Arg(255);
BENCHMARK(ParseLine)->ArgName("textLength")->Arg(24)->Arg(255);
BENCHMARK(StageRecords)->ArgName("noted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(CheckRecord)->ArgName("textLength")->Arg(24)->Arg(255);
BENCHMARK(CheckRecords)->ArgName("textLength")->Arg(24)->Arg(255)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
