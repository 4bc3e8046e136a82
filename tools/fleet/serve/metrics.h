// GET /metrics in the Prometheus text format.
#pragma once

#include <string>
#include <vector>

#include "reconciler.h"

namespace vantrel::fleet {

std::string MetricsText(const std::vector<ScaleView> &views, const FleetCounters &counters);

}  // namespace vantrel::fleet
