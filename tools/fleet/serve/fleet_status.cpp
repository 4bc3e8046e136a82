#include "fleet_status.h"

namespace vantrel::fleet {

std::vector<ScaleView> BuildViews(FleetStore &store, const DesiredSet &desired, Planner &planner) {
  auto states = store.States();
  auto held = store.AllHeld();
  auto leases = store.Leases();
  std::vector<ScaleView> views;
  for (ScaleConfig &scale : store.Scales()) {
    const int64_t id = scale.id;
    ScaleView v{std::move(scale), states[id], "", 0, ""};
    v.pending = planner.Plan(desired, v.scale, held[id]).pending;
    if (auto lease = leases.find(id); lease != leases.end()) v.driver = lease->second.holder;
    v.shownState = ShownState(v.scale, v.state, v.pending, !v.driver.empty());
    views.push_back(std::move(v));
  }
  return views;
}

std::vector<ScaleView> ViewsFromStore(FleetStore &store) {
  store.ActivateDue(NowMs());
  DesiredSet desired;
  desired.Refresh(store);
  Planner planner;
  return BuildViews(store, desired, planner);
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
      {"encoding", v.scale.codePage},
      {"state", v.shownState},
      {"pending", v.pending},
      {"failures", v.state.failures},
      {"last_confirmed", TimeJson(v.state.lastConfirmedAt)},
      {"last_verified", TimeJson(v.state.lastVerifiedAt)},
      {"last_error", v.state.lastError},
      {"next_retry", TimeJson(v.state.failures > 0 ? v.state.nextRetryAt : std::nullopt)},
      // The server syncing it now (null: none), and the one that did last.
      {"server", v.driver.empty() ? nlohmann::json(nullptr) : nlohmann::json(v.driver)},
      {"last_server", v.state.server},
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
      {"id", a.id},
      {"started", TimeJson(a.startedAt)},
      {"ended", TimeJson(a.endedAt)},
      {"records_sent", a.recordsSent},
      {"result", a.result},
      {"error", a.error},
      {"server", a.server},
  };
}

nlohmann::json ServerJson(const ServerSeen &s) {
  return {{"name", s.name},
          {"groups", GroupsFromText(s.groups)},
          {"started", TimeJson(s.startedAt)},
          {"seen", TimeJson(s.seenAt)}};
}

}  // namespace vantrel::fleet
