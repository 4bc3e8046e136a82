// The fleet as people read it, the same for the status command, the pages
// and the API: one view per scale, as JSON where asked.
#pragma once

#include <nlohmann/json.hpp>
#include <vector>

#include "reconciler.h"

namespace vantrel::fleet {

// The whole fleet as the store has it now, planned against desired, with
// the server that drives each scale.
std::vector<ScaleView> BuildViews(FleetStore &store, const DesiredSet &desired, Planner &planner);
// The views a program without a running reconciler sees: from the store.
std::vector<ScaleView> ViewsFromStore(FleetStore &store);

nlohmann::json ScaleJson(const ScaleView &view);
nlohmann::json BatchJson(const Batch &batch);
nlohmann::json AttemptJson(const Attempt &attempt);
nlohmann::json ServerJson(const ServerSeen &server);

// Local time as the pages and the API write it; null for none.
nlohmann::json TimeJson(const std::optional<int64_t> &ms);

}  // namespace vantrel::fleet
