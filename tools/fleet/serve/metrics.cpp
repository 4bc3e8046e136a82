/*
 * Turns the scale views and the reconciler's counters into one text for a scraper. It keeps
 * nothing between calls: the gauges are counted from the views, the totals are copied from the
 * counters, and the histogram is worked out anew from the list of recent durations.
 */
#include "metrics.h"

#include <map>

namespace vantrel::fleet {
namespace {

// One metric without labels, with its help and type lines.
void Single(std::string &out, const std::string &name, const char *type, const char *help,
            int64_t value) {
  out.append("# HELP ")
      .append(name)
      .append(" ")
      .append(help)
      .append("\n# TYPE ")
      .append(name)
      .append(" ");
  out.append(type).append("\n").append(name).append(" ").append(std::to_string(value)).append("\n");
}

}  // namespace

std::string MetricsText(const std::vector<ScaleView> &views, const FleetCounters &counters) {
  // Starting all six at zero keeps a line for a state that no scale is in, so its series does not
  // vanish when the last scale leaves it.
  std::map<std::string, int64_t> perState = {{"ok", 0},      {"pending", 0},     {"syncing", 0},
                                             {"failing", 0}, {"unreachable", 0}, {"disabled", 0}};
  int64_t pending = 0;
  for (const ScaleView &v : views) {
    ++perState[v.shownState];
    pending += v.pending;
  }
  std::string out =
      "# HELP vantrel_fleet_scales Scales by state.\n# TYPE vantrel_fleet_scales gauge\n";
  for (const auto &[state, n] : perState) {
    out += "vantrel_fleet_scales{state=\"" + state + "\"} " + std::to_string(n) + "\n";
  }
  Single(out, "vantrel_fleet_pending_records", "gauge",
         "Records still to send or delete, all scales.", pending);
  Single(out, "vantrel_fleet_sync_attempts_total", "counter",
         "Syncs tried since the service started.", counters.attempts);
  Single(out, "vantrel_fleet_sync_failures_total", "counter",
         "Syncs that failed since the service started.", counters.failures);
  Single(out, "vantrel_fleet_records_sent_total", "counter",
         "Records sent to scales since the service started.", counters.recordsSent);
  Single(out, "vantrel_fleet_leases_lost_total", "counter",
         "Syncs whose result was not written: their lease had run out.", counters.leasesLost);
  Single(out, "vantrel_fleet_database_round_trips_total", "counter",
         "Exchanges with the database server since the start.", counters.roundTrips);
  // Upper bounds in seconds, in ascending order; longer syncs appear only in the +Inf bucket.
  const double bounds[] = {0.1, 0.5, 1, 5, 15, 60, 300};
  out += "# HELP vantrel_fleet_sync_duration_seconds How long syncs took (the last 4096).\n"
         "# TYPE vantrel_fleet_sync_duration_seconds histogram\n";
  // Summed from the same list as the buckets, not taken from secondsTotal, which also covers
  // durations already dropped from the list.
  double sum = 0;
  for (double d : counters.durations) sum += d;
  for (double bound : bounds) {
    int64_t n = 0;
    // Buckets are cumulative: each counts all durations up to its bound. Syncs of 0.3 s and 7 s
    // give 0, 1, 1, 1, 2, 2, 2.
    for (double d : counters.durations) n += d <= bound ? 1 : 0;
    std::string le = std::to_string(bound);
    // to_string writes six decimals: "0.500000" becomes "0.5", and "60.000000" becomes "60." and
    // then "60". The point stops the trimming, so 60 keeps its own zero.
    le.erase(le.find_last_not_of('0') + 1);
    if (le.back() == '.') le.pop_back();
    out +=
        "vantrel_fleet_sync_duration_seconds_bucket{le=\"" + le + "\"} " + std::to_string(n) + "\n";
  }
  // The format wants the +Inf bucket to equal the count, so both are the size of the list.
  out += "vantrel_fleet_sync_duration_seconds_bucket{le=\"+Inf\"} " +
         std::to_string(counters.durations.size()) + "\nvantrel_fleet_sync_duration_seconds_sum " +
         std::to_string(sum) + "\nvantrel_fleet_sync_duration_seconds_count " +
         std::to_string(counters.durations.size()) + "\n";
  return out;
}

}  // namespace vantrel::fleet
