// How the store's rows read back into the fleet's types, shared by the
// parts of FleetStore.
#pragma once

#include <map>
#include <string_view>

#include "fleet_store.h"

namespace vantrel::fleet {

inline constexpr std::string_view kBatchColumns =
    "id, table_name, scope_kind, scope_name, effective_at, staged_at, source, replaces, puts, deletes, activation, text_form";
inline constexpr std::string_view kStateColumns =
    "state, failures, next_retry_at, last_error, last_confirmed_at, last_verified_at, check_first, server";
inline constexpr std::string_view kAuditColumns =
    "id, at, scale_name, table_name, how, activation, groups, record_key, record, attempt_id";

Batch BatchOf(const DbRow &r);
// The state from column at on, in the order of kStateColumns.
ScaleState StateOf(const DbRow &r, std::size_t at);
AuditRow AuditOfRow(const DbRow &r);
DbValue MaybeBytes(const std::optional<std::string> &bytes);
// A row of held_differences (scale, table, key, record) into the marks it
// belongs to; one without its mark is dropped.
void AddDifference(std::map<int64_t, std::map<std::string, Held>> &held, const DbRow &r);

}  // namespace vantrel::fleet
