#include "fleet_status.h"


namespace vantrel::fleet {

std::vector<ScaleView> ViewsFromStore(FleetStore &store) {
  store.ActivateDue(NowMs());
  DesiredSet desired;
  desired.Refresh(store);
  Planner planner;
  auto states = store.States();
  auto held = store.AllHeld();
  std::vector<ScaleView> views;
  for (ScaleConfig &scale : store.Scales()) {
    const int64_t id = scale.id;
    ScaleView v{std::move(scale), states[id], "", 0};
    v.pending = planner.Plan(desired, v.scale, held[v.scale.id]).pending;
    v.shownState = ShownState(v.scale, v.state, v.pending, false);
    views.push_back(std::move(v));
  }
  return views;
}

nlohmann::json TimeJson(const std::optional<int64_t> &ms) {
  if (!ms) return nullptr;
  return LocalTime(*ms, "%Y-%m-%dT%H:%M:%S%z");
}

nlohmann::json ScaleJson(const ScaleView &v) {
  return {
      {"name", v.scale.name},
      {"address", v.scale.address + ":" + std::to_string(v.scale.port)},
      {"groups", v.scale.groups},
      {"enabled", v.scale.enabled},
      {"mode", v.scale.mode},
      {"state", v.shownState},
      {"pending", v.pending},
      {"failures", v.state.failures},
      {"last_confirmed", TimeJson(v.state.lastConfirmedAt)},
      {"last_verified", TimeJson(v.state.lastVerifiedAt)},
      {"last_error", v.state.lastError},
      {"next_retry", TimeJson(v.state.failures > 0 ? v.state.nextRetryAt : std::nullopt)},
  };
}

nlohmann::json BatchJson(const Batch &b) {
  return {
      {"id", b.id},
      {"table", b.table},
      {"scope", ScopeKindName(b.scope.kind)},
      {"scope_name", b.scope.name},
      {"effective", TimeJson(b.effectiveAt)},
      {"staged", TimeJson(b.stagedAt)},
      {"source", b.source},
      {"replaces", b.replaces},
      {"puts", b.puts},
      {"deletes", b.deletes},
      {"in_effect", b.activation.has_value()},
  };
}

nlohmann::json AttemptJson(const Attempt &a) {
  return {
      {"id", a.id},         {"started", TimeJson(a.startedAt)}, {"ended", TimeJson(a.endedAt)},
      {"records_sent", a.recordsSent}, {"result", a.result},     {"error", a.error},
  };
}

}  // namespace vantrel::fleet
